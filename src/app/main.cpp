/*
 * Hands the command line to main_impl and returns its result.
 */
#include "TevkMainImpl.h"

int main(int argc, char* argv[])
{
    return main_impl(argc, argv);
}
