#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private PostgreSQL server for the tests and benchmarks: its own cluster
# in a temporary folder, listening on 127.0.0.1 at a free port, with a
# password that lives only in a password file in that folder. Nothing of the
# machine's own PostgreSQL is used or changed.
#
# PostgreSQL refuses to run as root: run as root, the script makes (once) an
# unprivileged system user of its own, pellory-pg, without a home or a
# login shell, and runs the server as that user; run as anyone else, the
# server runs as that user.
#
#   scripts/pg-private.sh start STATEFILE [durable]   starts it; STATEFILE receives the folder
#   scripts/pg-private.sh stop STATEFILE              stops it and removes the folder
#   scripts/pg-private.sh halt STATEFILE              stops the server, keeping its folder
#   scripts/pg-private.sh resume STATEFILE            starts a halted server again, on the same port
#
# The folder holds server.env (host, port, user) and pgpass, the password
# file that clients are pointed at with PGPASSFILE. Without "durable" the
# server does not wait for the disk (test data need not survive a crash).
set -euo pipefail

cmd=${1:-}
state=${2:-}
mode=${3:-}
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop|halt|resume STATEFILE [durable]" >&2
  exit 2
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

owner=pellory-pg

# Runs a server program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    if command -v runuser >/dev/null 2>&1; then
      (cd / && runuser -u "$owner" -- "$@")
    else
      (cd / && su -s /bin/sh "$owner" -c '"$0" "$@"' "$@")
    fi
  else
    "$@"
  fi
}

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(cat "$state")
  if [ -n "$bindir" ] && [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    local pid
    pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  case "$dir" in
    */pellory-pg.*) rm -rf "$dir" ;;
  esac
  rm -f "$state"
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi
# Halting and resuming stand for a server that restarts under its clients
# (the tests of a register whose server goes away and comes back).
if [ "$cmd" = halt ] || [ "$cmd" = resume ]; then
  [ -f "$state" ] || { echo "no server: $state" >&2; exit 1; }
  dir=$(cat "$state")
  if [ "$cmd" = halt ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  else
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 -o "$(cat "$dir/server.opts")" start >/dev/null
  fi
  exit 0
fi
[ "$cmd" = start ] || { echo "unknown command: $cmd" >&2; exit 2; }

if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "PostgreSQL's server programs are missing: run scripts/install-deps.sh" >&2
  exit 1
fi

stop   # a server left behind by an interrupted run
if [ "$(id -u)" -eq 0 ] && ! id -u "$owner" >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --comment "Pellory private test database server" "$owner"
fi
dir=$(mktemp -d /tmp/pellory-pg.XXXXXX)
echo "$dir" > "$state"
mkdir -p "$dir/data" "$dir/sock"
password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
user=pellory
printf '%s\n' "$password" > "$dir/pwfile"
if [ "$(id -u)" -eq 0 ]; then
  chown "$owner" "$dir/data" "$dir/sock" "$dir/pwfile"
  chmod 0711 "$dir"
fi
chmod 0600 "$dir/pwfile"

if ! as_owner "$bindir/initdb" -D "$dir/data" -U "$user" --pwfile="$dir/pwfile" -A scram-sha-256 \
     -E UTF8 --no-locale >"$dir/initdb.log" 2>&1; then
  echo "initdb failed:" >&2
  cat "$dir/initdb.log" >&2
  stop
  exit 1
fi
rm -f "$dir/pwfile"

settings=(-c listen_addresses=127.0.0.1 -c "unix_socket_directories=$dir/sock" -c max_connections=300
          -c shared_buffers=64MB)
if [ "$mode" != durable ]; then
  settings+=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
fi

started=
for _ in $(seq 20); do
  port=$(( 20000 + RANDOM % 40000 ))
  if command -v ss >/dev/null 2>&1 && ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then
    continue
  fi
  if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 \
       -o "-p $port ${settings[*]}" start >/dev/null 2>&1; then
    echo "-p $port ${settings[*]}" > "$dir/server.opts"
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  echo "the private PostgreSQL server did not start:" >&2
  tail -n 20 "$dir/data/server.log" >&2 2>/dev/null || true
  stop
  exit 1
fi

umask 077
printf '127.0.0.1:%s:*:%s:%s\nlocalhost:%s:*:%s:%s\n' "$port" "$user" "$password" "$port" "$user" "$password" > "$dir/pgpass"
printf 'host=127.0.0.1\nport=%s\nuser=%s\n' "$port" "$user" > "$dir/server.env"
echo "private PostgreSQL server at 127.0.0.1:$port"
