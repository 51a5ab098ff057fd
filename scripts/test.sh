#!/usr/bin/env bash
# Installs what is missing, builds the client with its tests and runs the whole suite with ctest.
# Every test runs under its own Xvfb with a tray host (tests/with-display.sh).
# Arguments are passed on to ctest (for example -R tst_origin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ULVOCHAT_TEST_BUILD_DIR:-$root/build-test}
"$root/scripts/install-deps.sh"
# The tests point the client at http://localhost/, which the engine reaches through each test's
# own loopback server acting as its proxy.
"$root/scripts/build.sh" "$build_dir" -DBUILD_TESTING=ON -DULVOCHAT_SERVICE_URL=http://localhost/
cd "$build_dir"
ctest --output-on-failure --no-tests=error --timeout 600 -j "${ULVOCHAT_TEST_JOBS:-6}" "$@"
