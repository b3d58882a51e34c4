#!/usr/bin/env bash
# Builds the test programs (beside the program scripts/setup.sh built), then
# runs the whole test suite with the services it needs and exits with ctest's
# status.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${DANTREL_BUILD_DIR:-$root/build}"
jobs="${DANTREL_TEST_JOBS:-$(nproc)}"

cmake --build "$build_dir" --parallel "$(nproc)"
cd "$build_dir"
exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$jobs" --timeout 600
