#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the client need.
# Packages already present are skipped, so a second run is quick and offline.
set -euo pipefail

packages=(
    cmake g++ make
    qt6-base-dev qt6-webengine-dev qt6-httpserver-dev
    xvfb xauth trayer xdotool x11-utils
    psmisc procps python3 python3-xlib imagemagick
    fonts-manrope
)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(chromium curl)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
