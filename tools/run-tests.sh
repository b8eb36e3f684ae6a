#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then the same suite
# again with AddressSanitizer and UndefinedBehaviorSanitizer (with the full
# soak and the saved fuzz inputs).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
# The browser tests' one npm package (playwright-core), as locked.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
ctest --preset native
tools/run-sanitized-tests.sh
