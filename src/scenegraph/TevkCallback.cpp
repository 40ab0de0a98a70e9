/*
 * Defines the virtual destructor that lets callbacks be deleted through the base type.
 */
#include "TevkCallback.h"

TevkCallback::~TevkCallback() = default;
