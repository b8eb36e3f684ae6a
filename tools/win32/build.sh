#!/usr/bin/env bash
# Cross-builds every gauge as a 32-bit Windows module and puts the .gau
# files into <native build dir>/win32/. The cross build tree itself lives
# in <native build dir>/win32-cross/.
#   tools/win32/build.sh <native build dir>
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 <native build dir>" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
native=$(cd "$1" && pwd)
jobs=${GAUGE_BUILD_JOBS:-$(nproc)}

cd "$src"
cmake --preset win32 -B "$native/win32-cross" -DGAUGE_WIN32_OUTPUT_DIRECTORY="$native/win32"
cmake --build "$native/win32-cross" -j "$jobs"
ls "$native/win32"/*.gau
