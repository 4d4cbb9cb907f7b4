#!/usr/bin/env bash
# Builds the Debian package of Pellory, build-package/pellory_<version>_amd64.deb
# (<version> is the newest entry of debian/changelog, such as 1.0-1),
# installable with `apt-get install ./build-package/pellory_<version>_amd64.deb`,
# and checks it with lintian: any error or warning fails.
#
# The package is made from the normal build, ./build (scripts/build.sh, the
# build the tests run, with Debian's hardening flags), so a tree the tests
# have built is packaged without compiling anything again. It installs under
# /usr what `cmake --install` installs under any prefix (see
# cmake/install.cmake).
#
# lintian's informational tags are shown and do not fail: see the notes on
# them below.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
out=$PWD/build-package
mkdir -p "$out"
rm -f "$out"/pellory_*.deb
cpack --config build/CPackConfig.cmake -B "$out" >"$out/cpack.log" || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/pellory_*_amd64.deb)

# Informational tags that stay, and why:
#   no-upstream-changelog   the project is its own upstream; its history is
#                           debian/changelog, installed as changelog.Debian.gz
#   desktop-entry-lacks-main-category and the like do not arise: the menu
#   entry is checked by desktop-file-validate in the tests.
lintian --info --display-info --fail-on error,warning "$deb"
echo "$deb"
