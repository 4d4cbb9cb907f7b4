#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line of every program an install lays out in bin/, run as cron
# or a terminal runs it: no display, no runtime folder, an empty home.
#
# Each program, whatever it is: --version and --help print on the standard
# output and exit 0 without touching a file; a wrong option exits 2 and says
# so on the standard error; its manual page documents its exit status and
# --version; the AppStream file lists it among what the package provides.
# Then the table of documented runs of each tool: the exit code its manual
# page gives, and nothing on the standard error when the run succeeds.
#
#   commandline.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# check CODE STDOUT STDERR PROGRAM [ARGUMENT...]
#   CODE    the exit code expected
#   STDOUT  an extended regular expression the standard output must match
#           ('' anything, '^$' nothing)
#   STDERR  empty: nothing may be written there; said: something must be;
#           else an extended regular expression it must match
#   "untouched" before the code: the run may make no file in its home
# A program runs with no display and no XDG_RUNTIME_DIR (as under cron), in
# a home of its own.
runs=0
check() {
  local untouched=
  if [ "$1" = untouched ]; then untouched=1; shift; fi
  local code=$1 pattern=$2 err=$3
  shift 3
  runs=$((runs + 1))
  local home=$work/home-$runs rc=0
  mkdir -p "$home"
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME \
      -u QT_LOGGING_RULES HOME="$home" "$@" >"$work/out" 2>"$work/err" </dev/null || rc=$?
  local what="${*#"$prefix/bin/"}"
  what=${what//$work/WORK}
  [ "$rc" = "$code" ] || fail "$what: exit code $rc, not $code; said: $(cat "$work/out" "$work/err")"
  if [ "$pattern" = '^$' ]; then
    [ ! -s "$work/out" ] || fail "$what: wrote to the standard output: $(cat "$work/out")"
  elif [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$work/out"; then
    fail "$what: the standard output does not match $pattern: $(cat "$work/out")"
  fi
  case $err in
    empty) [ ! -s "$work/err" ] || fail "$what: wrote to the standard error: $(cat "$work/err")" ;;
    said) [ -s "$work/err" ] || fail "$what: said nothing on the standard error" ;;
    *) grep -Eq -- "$err" "$work/err" || fail "$what: the standard error does not match $err: $(cat "$work/err")" ;;
  esac
  if [ -n "$untouched" ] && [ -n "$(ls -A "$home")" ]; then
    fail "$what: made files in the home: $(cd "$home" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')"
  fi
}

metainfo=$prefix/share/metainfo/org.pellory.Pellory.metainfo.xml
programs=()
for path in "$prefix"/bin/*; do
  programs+=("$(basename "$path")")
done
[ "${#programs[@]}" -ge 4 ] || fail "only ${programs[*]} installed"

for name in "${programs[@]}"; do
  p=$prefix/bin/$name
  check untouched 0 "^$name [0-9]+(\.[0-9]+)+\$" empty "$p" --version
  check untouched 0 "^usage: $name" empty "$p" --help
  # Qt's own options go to Qt; what is left is the program's, so the
  # window program needs a platform to be told it is wrong.
  check 2 '' said env QT_QPA_PLATFORM=offscreen "$p" --no-such-option
  page=$prefix/share/man/man1/$name.1.gz
  if [ -f "$page" ]; then
    text=$(zcat "$page")
    grep -q '^\.SH EXIT STATUS' <<<"$text" || fail "man $name has no EXIT STATUS"
    grep -q -- '\\-\\-version' <<<"$text" || fail "man $name does not name --version"
  else
    fail "$name has no manual page"
  fi
  grep -q "<binary>$name</binary>" "$metainfo" || fail "the AppStream file does not provide $name"
done
# The documents the manual pages name are installed.
for page in "$prefix"/share/man/man1/*.1.gz; do
  for doc in $(zcat "$page" | sed 's/\\-/-/g' | grep -o '/usr/share/doc/pellory/[A-Za-z0-9._-]*' | sort -u); do
    [ -f "$prefix/${doc#/usr/}" ] || fail "$(basename "$page") names $doc, which is not installed"
  done
done
# And nothing is provided that is not installed.
for name in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
  [ -x "$prefix/bin/$name" ] || fail "the AppStream file provides $name, which is not installed"
done

# The documented runs, on copies of the installed sample register.
sample() {
  rm -rf "$work/$1"
  cp -r "$prefix/share/pellory/Sample" "$work/$1"
  chmod -R u+w "$work/$1"
}
bin=$prefix/bin
sample Data
printf 'Document_Title,Author\r\nPump manual,A. Writer\r\n' >"$work/new.csv"
printf 'Document_Title,Issued\r\nValve drawing,03/04/2019\r\n' >"$work/ambiguous.csv"
printf 'Document_Title,Author\r\nGasket list,B. Writer\r\n,No title\r\n' >"$work/onebad.csv"
# A layout with a fault on its third line, as report-layouts.md shows them.
printf 'pellory-layout: 1\n[page]\npaper: A4\n' >"$work/Data/DocumentBad.rpt"
layoutFault='^pellory-report: Line 3 of the report layout DocumentBad\.rpt: the section \[page\] has no key "paper"'


#     code stdout                                  stderr program           arguments
check 0    'list\.pdf: [0-9]+ pages?, [0-9]+ entr'  empty  "$bin/pellory-report" "$work/Data/DocumentList.rpt" --pdf "$work/list.pdf"
check 0    '^$'                                     empty  "$bin/pellory-report" "$work/Data" --definition 4 --pdf "$work/overdue.pdf" --csv "$work/overdue.csv" --quiet
check 1    '^$'                                     said   "$bin/pellory-report" "$work/Data/NoSuch.rpt" --pdf "$work/none.pdf"
check 1    '^$'                            "$layoutFault"  "$bin/pellory-report" "$work/Data/DocumentBad.rpt" --pdf "$work/none.pdf"
check 1    '^$'                                     said   "$bin/pellory-report" "$work/Data" --definition 99 --pdf "$work/none.pdf"
check 1    '^$'                                     said   "$bin/pellory-report" "$work/Data/DocumentList.rpt" --pdf "$work/Data/Document.MDB"
check 1    '^$'                                     said   "$bin/pellory-report" "$work/Data" --definition four --pdf "$work/none.pdf"
check 2    '^$'                                     said   "$bin/pellory-report" "$work/Data/DocumentList.rpt" --value x --pdf "$work/none.pdf"
check 2    '^$'                                     said   "$bin/pellory-report" "$work/Data/DocumentList.rpt"
check 0    'Copied and checked'                     empty  "$bin/pellory-move" "$work/Data" "$work/Moved"
check 1    ''                                       said   "$bin/pellory-move" "$work/Data" "$work/Moved"
check 2    '^$'                                     said   "$bin/pellory-move" "$work/Data"
check 0    'Document_Title'                         empty  "$bin/pellory-import" "$work/Data" "$work/new.csv" --dry-run
check 0    ''                                       empty  "$bin/pellory-import" "$work/Data" "$work/new.csv"
check 1    '^$'                                     said   "$bin/pellory-import" "$work/NoFolder" "$work/new.csv"
check 2    '^$'                                     said   "$bin/pellory-import" "$work/Data"
check 2    '^$'                                     said   "$bin/pellory-import" "$work/Data" "$work/new.csv" --map NoSuchField=Author
check 2    ''                                       said   "$bin/pellory-import" "$work/Data" "$work/ambiguous.csv"
check 0    ''                                       empty  "$bin/pellory-import" "$work/Data" "$work/ambiguous.csv" --date-order dmy
check 1    ''                                       empty  "$bin/pellory-import" "$work/Data" "$work/onebad.csv"
check 3    ''                                       empty  "$bin/pellory-import" "$work/Data" "$work/onebad.csv" --skip-bad
check 0    ''                                       empty  "$bin/pellory-history" "$work/Data" --check
check 2    '^$'                                     said   "$bin/pellory-history" "$work/Data"
mkdir -p "$work/mail"
check 0    'Sophie Lambert <'                       empty  "$bin/pellory-remind" "$work/Data"
check 0    '^$'                                     empty  "$bin/pellory-remind" "$work/Data" --overdue --eml "$work/mail"
check 1    '^$'                                     said   "$bin/pellory-remind" "$work/Data" --eml "$work/NoFolder"
check 1    '^$'                                     said   "$bin/pellory-remind" "$work/NoFolder" --eml "$work/mail"
check 2    '^$'                                     said   "$bin/pellory-remind" "$work/Data" --due-within soon
[ -s "$work/list.pdf" ] && [ -s "$work/overdue.pdf" ] && [ -s "$work/overdue.csv" ] || fail "a report wrote no file"
[ ! -e "$work/none.pdf" ] || fail "a failed report left a file"
# A definition's report carries its title in the PDF's own title.
title=$(sqlite3 "$work/Data/Prt_Head.mdb" 'select Report_Title from Report_Selections where ID = 4')
[ -n "$title" ] && [ "$(pdfinfo "$work/overdue.pdf" | sed -n 's/^Title: *//p')" = "$title" ] \
  || fail "the PDF of definition 4 is not titled \"$title\": $(pdfinfo "$work/overdue.pdf" | grep ^Title)"
[ "$(ls "$work/mail" | grep -c '\.eml$')" = 2 ] || fail "pellory-remind did not write one file for each of the 2 borrowers"
[ "$(sqlite3 "$work/Data/Document.MDB" "select count(*) from Loan_Reminders")" -gt 0 ] \
  || fail "pellory-remind recorded no reminder"
[ "$(sqlite3 "$work/Data/Document.MDB" "select count(*) from Documents where Document_Title = 'Pump manual'")" = 1 ] \
  || fail "the import did not add the entry once"

[ "$failures" -eq 0 ] || { echo "$failures of the checks failed" >&2; exit 1; }
echo "$runs runs of ${#programs[@]} programs as documented"
