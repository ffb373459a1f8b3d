#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster on a free loopback port, then removes
# the cluster. Usage: with-postgres.sh WORK_DIR COMMAND [ARG...]; the command finds the
# database in VELMORA_TEST_POSTGRES. Exits 77 (skipped) when no cluster can be started.
set -uo pipefail

work_dir=$1
shift

skip() {
  echo "################################################################" >&2
  echo "SKIPPED: no throwaway PostgreSQL cluster: $*" >&2
  echo "The PostgreSQL store suite did NOT run. Install Debian's postgresql package." >&2
  echo "################################################################" >&2
  exit 77
}

bin_dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin_dir/initdb" ] || skip "initdb not found under /usr/lib/postgresql/*/bin"

# initdb refuses to run as root; the cluster then belongs to the postgres user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || skip "running as root and there is no postgres user"
  as_owner=(runuser -u postgres --)
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') \
  || skip "could not pick a free port"
data="$work_dir/data-$$"
rm -rf "$data"
mkdir -p "$data" || skip "cannot create $data"
if [ ${#as_owner[@]} -gt 0 ]; then
  chown postgres "$work_dir" "$data"
  # A build tree under a private home is closed to the postgres user; take /tmp instead.
  if ! "${as_owner[@]}" test -w "$data"; then
    rm -rf "$data"
    data=$(mktemp -d /tmp/velmora-pg.XXXXXX) || skip "cannot create a data directory"
    chown postgres "$data"
    echo "with-postgres: the build tree is closed to the postgres user; the cluster lives in $data" >&2
  fi
fi

stop_cluster() {
  "${as_owner[@]}" "$bin_dir/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1
  rm -rf "$data"
}
trap stop_cluster EXIT

"${as_owner[@]}" "$bin_dir/initdb" -D "$data" -U velmora -A trust --no-sync >"$work_dir/initdb.log" 2>&1 \
  || skip "initdb failed: $(tail -n 3 "$work_dir/initdb.log")"
"${as_owner[@]}" "$bin_dir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 \
  -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1 \
  || skip "the cluster did not start: $(tail -n 3 "$data/server.log" 2>/dev/null)"

export VELMORA_TEST_POSTGRES="postgresql://velmora@127.0.0.1:$port/postgres"
"$@"
