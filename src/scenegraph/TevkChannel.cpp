/*
 * Defines the virtual destructor that lets channels be deleted through the base type.
 */
#include "TevkChannel.h"

TevkChannel::~TevkChannel() = default;
