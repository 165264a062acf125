#!/usr/bin/env bash
# Builds the suite's Debian package and prints its path (build/package/moravista_*.deb).
# The package installs under /usr: the build folder is configured for that prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f build/CMakeCache.txt ] && ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' build/CMakeCache.txt; then
  cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
./scripts/build.sh >&2
rm -f build/package/moravista_*.deb
(cd build && cpack -G DEB >&2)
ls build/package/moravista_*.deb
