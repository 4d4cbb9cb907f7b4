#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

# The one warning that is overridden (debian/lintian-overrides, installed
# in /usr/share/lintian/overrides/pellory): initial-upload-closes-no-bugs,
# as the package is not uploaded to Debian and no bug asks for it.
# Informational tags that stay, and why:
#   package-contains-documentation-outside-usr-share-doc  the help pages in
#       /usr/share/pellory/DocumentHelp are the program's own data: its Help
#       window reads them from there, beside the other files it needs
#   binary-has-unneeded-section  the .comment section (the compiler's name)
#       that CPack's strip leaves; harmless, a few bytes a program
lintian --info --display-info --fail-on error,warning "$deb"
echo "$deb"
