#!/usr/bin/env bash
# The one list of Debian packages Velmora needs. Idempotent: installs only what is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config ninja-build git
  # app
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6gui6
  libsqlcipher-dev sqlcipher libpugixml-dev libsimdjson-dev
  fonts-roboto fonts-material-design-icons-iconfont
  # server
  libboost-dev libsqlite3-dev libpq-dev libsodium-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libssl-dev
  postgresql
  # tests, benchmarks and peers
  libgtest-dev libgmock-dev libbenchmark-dev python3 clang-format-14
  libjpeg-turbo-progs xvfb xauth wrk nginx-light curl procps
  # the console's browser tests
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
