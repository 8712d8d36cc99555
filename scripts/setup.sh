#!/usr/bin/env bash
# Installs what building and testing Quarnix needs, from Debian's packages.
# Idempotent: only missing packages are installed, and the package index is
# refreshed only when something has to be installed. Runs as root (or with sudo).
set -euo pipefail

packages=(
  g++ cmake ninja-build make python3
  libzydis-dev
  llvm-14-dev llvm-14-tools clang-14 lld-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: everything is installed"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "setup: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
