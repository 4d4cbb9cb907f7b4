#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private CUPS scheduler for the tests: its own configuration, spool, logs
# and local socket in a temporary folder, and one queue "PelloryPDF", the
# default, that takes PDF and writes each job's pages to a file in that
# folder. Nothing of the machine's own printing system is used or changed.
#
#   scripts/cups-private.sh start STATEFILE   starts it; STATEFILE receives the folder
#   scripts/cups-private.sh stop STATEFILE    stops it and removes the folder
#
# Clients reach it with CUPS_SERVER=<folder>/cups.sock; the pages of the last
# job arrive as <folder>/out/job.pdf.
set -euo pipefail

cmd=${1:-}
state=${2:-}
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop STATEFILE" >&2
  exit 2
fi

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(cat "$state")
  if [ -f "$dir/cupsd.pid" ]; then
    local pid
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  case "$dir" in
    */pellory-cups.*) rm -rf "$dir" ;;
  esac
  rm -f "$state"
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi
[ "$cmd" = start ] || { echo "unknown command: $cmd" >&2; exit 2; }

for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/bin/lpstat; do
  [ -x "$tool" ] || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
ppd_source=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[ -f "$ppd_source" ] || { echo "$ppd_source is missing: run scripts/install-deps.sh" >&2; exit 1; }

stop   # a scheduler left behind by an interrupted run
# A short path: the socket's name must fit a Unix socket address.
dir=$(mktemp -d /tmp/pellory-cups.XXXXXX)
echo "$dir" > "$state"
mkdir -p "$dir"/{conf/ppd,conf/ssl,spool/tmp,cache,state,log,out}
# When started as root, cupsd runs its filters as the user lp: they must reach
# the spool and write the output folder.
chmod 0755 "$dir" "$dir"/conf "$dir"/spool
chmod 1777 "$dir"/spool/tmp "$dir"/out

# Started by root, cupsd runs filters as lp; started by anyone else, it runs
# them as that user, who then is its only administrator too.
if [ "$(id -u)" -eq 0 ]; then
  owner_lines=$'User lp\nGroup lp\nSystemGroup root'
else
  owner_lines="SystemGroup $(id -gn)"
fi

cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
$owner_lines
FileDevice Yes
Sandboxing Relaxed
CONF

cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel info
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
MaxJobs 100
PreserveJobFiles No
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

# The queue's description comes from the cups-pdf driver; it is told that the
# device takes CUPS's own PDF, so each job passes CUPS's PDF filter
# (pdftopdf, as on a real PDF printer) and reaches the file as PDF.
ppd="$dir/PelloryPDF.ppd"
cp "$ppd_source" "$ppd"
sed -i '/^\*cupsFilter/d' "$ppd"
printf '*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"\n' >> "$ppd"

/usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
  > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"

export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "the private CUPS scheduler did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  stop
  exit 1
fi
/usr/sbin/lpadmin -p PelloryPDF -E -v "file://$dir/out/job.pdf" -P "$ppd" \
  -D "Pellory test PDF queue" 2>/dev/null
/usr/sbin/lpadmin -d PelloryPDF
echo "private CUPS scheduler at $CUPS_SERVER"
