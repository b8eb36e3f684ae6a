#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then the same suite
# again with AddressSanitizer and UndefinedBehaviorSanitizer (with the full
# soak and the saved fuzz inputs).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
ctest --preset native
tools/run-sanitized-tests.sh
