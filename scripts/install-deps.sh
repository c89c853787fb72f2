#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Quick when everything is already present; non-interactive for CI.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-sqlite libqt6opengl6-dev
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev firebird3.0-server
  libsqlite3-dev libzip-dev zlib1g-dev liblzma-dev libxlsxwriter-dev libfreexl-dev mdbtools-dev
  libcurl4-openssl-dev libssl-dev openssl
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  python3-pyftpdlib python3-xlrd
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
