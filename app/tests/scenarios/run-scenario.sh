#!/usr/bin/env bash
# Runs one velmora-drive scenario against a fresh reference back-end with the demo data.
# Usage: run-scenario.sh BUILD_DIR SOURCE_DIR SCRIPT
set -euo pipefail
build=$1 source=$2 script=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-scenario.XXXXXX")
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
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
for _ in $(seq 1 200); do
  grep -q '^listening on ' "$work/server.log" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; exit 1; }
  sleep 0.05
done
address=$(sed -n 's/^listening on //p' "$work/server.log" | head -n1)
[ -n "$address" ] || { echo "the server did not start"; cat "$work/server.log"; exit 1; }

QT_QPA_PLATFORM=offscreen "$build/app/tools/velmora-drive/velmora-drive" \
  --server "http://$address/" --data "$work/app" --script "$script"
