/*
 * Gives the attribute base class's virtual destructor its out-of-line definition.
 */
#include "TevkStateAttribute.h"

TevkStateAttribute::~TevkStateAttribute() = default;
