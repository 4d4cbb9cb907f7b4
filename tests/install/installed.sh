#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An installed Pellory, as cmake --install lays it out under a temporary
# prefix: its files where a desktop looks for them, the menu entry, the
# AppStream file, the icons and the manual pages as their own checkers see
# them, the command-line tools run from there, and the program itself
# started by a new user with an empty home (see first-start.sh).
#
#   installed.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/pellory bin/pellory-report bin/pellory-move \
         share/pellory/Document.html share/pellory/DocumentHelp/main.html share/pellory/Binder32.bmp \
         share/pellory/user.dat share/pellory/WebB.dat share/pellory/auto.dat \
         share/pellory/Sample/Document.PDP share/pellory/Sample/Document.MDB share/pellory/Sample/Data.MDB \
         share/pellory/Sample/User.mdb share/pellory/Sample/Prt_Head.mdb share/pellory/layouts/DocumentList.rpt \
         share/applications/org.pellory.Pellory.desktop share/metainfo/org.pellory.Pellory.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.pellory.Pellory.svg \
         share/man/man1/pellory.1.gz share/man/man1/pellory-report.1.gz share/man/man1/pellory-move.1.gz \
         bin/pellory-remind share/man/man1/pellory-remind.1.gz; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# Each user names a data folder of their own at the first start.
[ ! -e "$prefix/share/pellory/Document.dat" ] || fail "the share folder names a data folder"
if [ -e "$prefix/bin/pellory-import" ]; then
  [ -f "$prefix/share/man/man1/pellory-import.1.gz" ] || fail "pellory-import has no manual page"
  [ -x "$prefix/libexec/pellory/pellory-access-reader" ] || fail "the Access reader is not installed"
fi
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/org.pellory.Pellory.png
  file "$png" | grep -q "PNG image data, $size x $size," || fail "the icon $png is not $size pixels"
done

desktop-file-validate "$prefix/share/applications/org.pellory.Pellory.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.pellory.Pellory.metainfo.xml" >/dev/null \
  || fail "appstreamcli validate: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.pellory.Pellory.metainfo.xml")"
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

"$prefix/bin/pellory-report" --help 2>/dev/null || fail "pellory-report --help"
"$prefix/bin/pellory-move" --help 2>/dev/null || fail "pellory-move --help"
cp -r "$prefix/share/pellory/Sample" "$work/Sample"
chmod -R u+w "$work/Sample"
"$prefix/bin/pellory-report" "$work/Sample/DocumentList.rpt" --pdf "$work/list.pdf" >/dev/null \
  || fail "pellory-report on a copy of the installed sample"
[ -s "$work/list.pdf" ] || fail "pellory-report wrote no PDF"
if [ -e "$prefix/bin/pellory-import" ]; then
  # The installed import finds its Access reader (the check reads the table
  # and changes nothing).
  "$prefix/bin/pellory-import" "$work/Sample" "$here/../fixtures/access/nwind.mdb" --table Employees \
      --map Document_Title=LastName --dry-run >"$work/import.log" 2>&1 \
    || { cat "$work/import.log" >&2; fail "pellory-import from the prefix on an Access table"; }
fi

mkdir -p "$work/home" "$work/etc"
HOME=$work/home PELLORY_SITE_CONFIG=$work/etc \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$here/first-start.sh" "$prefix/bin/pellory" "$work/run.log" \
  || { cat "$work/run.log" >&2; fail "the first start"; }

home=$work/home
config=$home/.config/Pellory
for f in Document.dat user.dat WebB.dat auto.dat; do
  [ -f "$config/$f" ] || fail "no $f in the user's settings folder"
done
[ "$(cat "$config/Document.dat")" = "\"$home/Pellory/Data/\""$'\r' ] || fail "Document.dat: $(cat "$config/Document.dat")"
[ "$(cat "$config/user.dat")" = "\"Pellory\",\"Yes\""$'\r' ] || fail "user.dat: $(cat "$config/user.dat")"
data=$home/Pellory/Data
[ -f "$data/Document.PDP" ] || fail "no register in $data"
[ "$(sqlite3 "$data/Document.MDB" 'select count(*) from Documents')" = 0 ] || fail "the new register has entries"
[ "$(sqlite3 "$data/User.mdb" "select User_Name, User_Level, substr(User_Password, 1, 10) from Passwords where ID = 1")" \
  = 'Administrator|Administrator|$argon2id$' ] || fail "the Administrator's entry"
[ "$(sqlite3 "$data/User.mdb" 'select User_Name from User')" = 'Northgate Works' ] || fail "the organisation"
# The register is its owner's and its group's alone, and asks everyone to sign in.
for f in "$data" "$data"/*; do
  [ $(( 0$(stat -c %a "$f") & 7 )) = 0 ] || fail "$f is open to other users: $(stat -c %a "$f")"
done
[ $(( 0$(stat -c %a "$config") & 077 )) = 0 ] || fail "the settings folder is open to others"
[ "$(sqlite3 "$data/User.mdb" "select setting_value from register_settings where setting = 'sign_in_required'")" = Yes ] \
  || fail "the new register does not require sign-in"
echo "installed and started"
