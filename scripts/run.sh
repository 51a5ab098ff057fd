#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it from the folder that holds ui/ and lib/.
# Arguments are passed on to the client (for example --background or --gpu-test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DBUILD_TESTING=OFF
cd "$root"
exec "$root/build/UlvoChat" "$@"
