#!/usr/bin/env bash
# Runs one velmora-drive scenario against a fresh reference back-end with the demo data.
# Usage: run-scenario.sh BUILD_DIR SOURCE_DIR SCRIPT
# A script whose first line is "# link" runs through velmora-link (the ship's link simulator):
# the app talks to the link, the link to the server, and the script steers the link with
# velmora-drive's "link" command ($VELMORA_LINK_CONTROL names its control port).
# A script whose first line is "# tls" reaches the server through the nginx TLS front of
# docs/server.md, with a self-signed certificate the app's trusted_certificates setting names;
# "# tls untrusted" leaves the setting out.
set -euo pipefail
build=$1 source=$2 script=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-scenario.XXXXXX")
server_pid= link_pid=
cleanup() {
  [ -n "$link_pid" ] && kill "$link_pid" 2>/dev/null
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export VELMORA_SMS_OUTBOX="$work/sms-outbox.txt"
export VELMORA_SHOTS="$build/screenshots"
# velmora-drive's admin command works on the store this server uses.
export VELMORA_ADMIN="$build/server/velmora-admin" VELMORA_STORE="sqlite:$work/server.db"
# What the app's picture picker picks, unless the caller names another picture.
export VELMORA_PICTURE="${VELMORA_PICTURE:-$source/app/tests/scenarios/data/deposit-slip.jpg}"
mkdir -p "$VELMORA_SHOTS"

"$build/server/velmora-server" --listen 127.0.0.1:0 --store "$VELMORA_STORE" \
  --seed "$source/server/seed/demo.json" --sms-outbox "$VELMORA_SMS_OUTBOX" --uploads "$work/uploads" \
  >"$work/server.log" 2>&1 &
server_pid=$!
# Waits until the program writing LOG (pid PID) has printed a line starting with PREFIX.
wait_for_line() {
  local log=$1 pid=$2 prefix=$3
  for _ in $(seq 1 200); do
    grep -q "^$prefix" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.05
  done
  sed -n "s/^$prefix//p" "$log" | head -n1
}
address=$(wait_for_line "$work/server.log" "$server_pid" 'listening on ')
[ -n "$address" ] || { echo "the server did not start"; cat "$work/server.log"; exit 1; }

if [ "$(head -n1 "$script")" = "# link" ]; then
  "$build/tools/velmora-link/velmora-link" --listen 127.0.0.1:0 --upstream "$address" --control 127.0.0.1:0 \
    >"$work/link.log" 2>&1 &
  link_pid=$!
  address=$(wait_for_line "$work/link.log" "$link_pid" 'listening on ')
  VELMORA_LINK_CONTROL=$(wait_for_line "$work/link.log" "$link_pid" 'control on ')
  [ -n "$address" ] && [ -n "$VELMORA_LINK_CONTROL" ] || { echo "the link did not start"; cat "$work/link.log"; exit 1; }
  export VELMORA_LINK_CONTROL
fi

root="http://$address/"
first=$(head -n1 "$script")
if [ "${first#\# tls}" != "$first" ]; then
  tls_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$source/app/tests/tls-front.sh" "$work" "$address" "$tls_port"
  mkdir -p "$work/app"
  [ "$first" = "# tls untrusted" ] || echo "trusted_certificates = $work/cert.pem" >"$work/app/settings.ini"
  root="https://127.0.0.1:$tls_port/"
fi

QT_QPA_PLATFORM=offscreen "$build/app/tools/velmora-drive/velmora-drive" \
  --server "$root" --data "$work/app" --keys "$work/keys" --script "$script"
# Nothing a person typed, and no code sent to them, reaches the server's log.
python3 "$source/app/tests/scenarios/check-log.py" "$work/server.log" "$script" "$VELMORA_SMS_OUTBOX"
