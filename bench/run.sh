#!/usr/bin/env bash
# Runs the benchmark in one go: installs what it needs, builds the client and the bench
# programs, measures them under a private Xvfb with a tray host, prints the table and
# writes it to bench/results.md (raw numbers and the run log go to bench/results-raw/).
# Arguments go to bench/bench.py (for example --runs 7 or --idle-runs 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ULVOCHAT_BENCH_BUILD_DIR:-$root/build-bench}
"$root/scripts/install-deps.sh" --bench
# The programs reach the page server through the engine's proxy flag under this host name.
"$root/scripts/build.sh" "$build_dir" -DULVOCHAT_BUILD_BENCH=ON -DULVOCHAT_SERVICE_URL=http://ulvochat.test/
exec "$root/tests/with-display.sh" python3 "$root/bench/bench.py" \
    --source "$root" --build "$build_dir" \
    --out "$root/bench/results.md" --raw "$root/bench/results-raw" "$@"
