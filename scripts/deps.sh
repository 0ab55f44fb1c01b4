#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. The URW
# fonts give the report and print tests the same metric-compatible "Arial"
# and "Courier New" on every machine.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libsqlite3-dev
          libgtest-dev libbenchmark-dev diffutils poppler-utils valgrind fonts-urw-base35
          # X11: a window's first frame drawn by the server, and an X server
          # of its own for the test that watches it
          libxcb1-dev xvfb
          # the sanitizer build and the fuzz targets: clang, its sanitizer and
          # libFuzzer runtimes, and llvm-symbolizer for readable reports
          clang libclang-rt-dev llvm)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
