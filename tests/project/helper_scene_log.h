#pragma once

#include "TevkLogCapture.h"

// The program's log as a project test sees it.
namespace SceneLog {
using Capture = TevkLogCapture;
} // namespace SceneLog
