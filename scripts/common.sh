# Shared by scripts/run, scripts/test and scripts/bench: build folder, ccache across clones.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${TEVK_BUILD_DIR:-$ROOT/build}"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
# The precompiled headers need the first two. Headers written while a compiler runs (an editor
# saving in the middle of a build) must not be trusted: a cached object of the half-edited text
# would later be handed out for the finished one, so the modification-time checks stay on.
export CCACHE_SLOPPINESS="pch_defines,time_macros"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# Chromium's sandbox cannot start as root (containers, CI, the test machines); for everyone else
# it stays on. A value the caller set is left alone.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX="${QTWEBENGINE_DISABLE_SANDBOX:-1}"
fi
JOBS="${TEVK_JOBS:-$(nproc)}"

tevk_configure() { # $1 = build type
  if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null)" != "$1" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$1"
  fi
}
