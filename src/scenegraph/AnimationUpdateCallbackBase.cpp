/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "AnimationUpdateCallbackBase.h"

AnimationUpdateCallbackBase::~AnimationUpdateCallbackBase() = default;
