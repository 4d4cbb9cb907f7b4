#!/usr/bin/env bash
# Builds the Debian package of Pellory: build-package/pellory_<version>_amd64.deb,
# installable with `apt-get install ./build-package/pellory_<version>_amd64.deb`.
# It installs under /usr what `cmake --install` installs under any prefix
# (see cmake/install.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build-package
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DPELLORY_TESTS=OFF -DPELLORY_BENCH=OFF "${launcher[@]}"
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB)
ls "$dir"/pellory_*_amd64.deb
