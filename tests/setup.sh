#!/bin/bash
# Installs the Debian packages the tests need (as root). The test scripts
# call it; a developer without root who has the tools can run them with
# TOVAL_SKIP_SETUP=1 instead.
#
#   tests/setup.sh           the Linux builds and their tests
#   tests/setup.sh windows   the cross build for Windows and Wine as well
set -euo pipefail

linux_packages=(cmake g++ clang googletest libgtest-dev faketime libfaketime
  attr python3 crashmail binkd libclang-rt-14-dev groff-base man-db dpkg-dev
  file binutils strace lintian logrotate clang-tidy
  clang-format lld)
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine)

packages=("${linux_packages[@]}")
if [ "${1:-}" = windows ]; then
  packages+=("${windows_packages[@]}")
fi

# Nothing to do when every package is there already.
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
       grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y "${missing[@]}"
