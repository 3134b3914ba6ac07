#!/usr/bin/env bash
# Makes sure the Debian packages that build and test the project are installed.
set -euo pipefail

# Every package the project needs, in one list.
PACKAGES=(
  cmake
  ninja-build
  g++
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libpng-dev
  clang
  libclang-rt-14-dev # libFuzzer and the sanitizer runtimes of clang 14; clang only recommends it
  llvm               # llvm-symbolizer, for sanitizer stack traces with file names and lines
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "tools/setup.sh: no dpkg here; install the equivalents of: ${PACKAGES[*]}" >&2
  exit 0
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

if ((EUID != 0)); then
  echo "Missing packages. Install them as root with:" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
