#!/usr/bin/env bash
# Bytes on a ship's link: what the real app (headless) sends and receives, both ways, on a
# 64 kbit/s link with a 600 ms round trip, measured by the link simulator in two set-ups:
#   plain   app -> link -> velmora-server
#   tls     app -> link (bytes only) -> nginx TLS front as docs/server.md shows it -> velmora-server
# For each: (a) a crew member's open, idle messenger for IDLE_SECONDS, scaled to an hour, and the
# time from a message's push (by his wife, from another client) to its row on his phone; (b) a
# typical session: sign-in, the news with its pictures, the payslip behind the PIN, one message
# each way. Then what each request costs, from the TLS front's log (paths only: queries carry
# secrets).
#
#   link-bytes.sh BUILD_DIR [IDLE_SECONDS]      (default 180; the figures are scaled to an hour)
#
# Writes only under BUILD_DIR/link-bytes.
set -euo pipefail

build=$(cd "$1" && pwd)
idle=${2:-180}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
seed=$source_dir/server/seed/demo.json
work=$build/link-bytes
rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Waits for "NAME on HOST:PORT" in a log and prints HOST:PORT.
address_in() {
  for _ in $(seq 1 100); do
    sed -n "s/^$2 on //p" "$1" 2>/dev/null | grep -q . && { sed -n "s/^$2 on //p" "$1" | head -n1; return; }
    sleep 0.1
  done
  echo "no '$2' line in $1" >&2
  cat "$1" >&2
  exit 1
}

export QT_QPA_PLATFORM=offscreen
export VELMORA_SMS_OUTBOX=$work/sms-outbox.txt
"$build/server/velmora-server" --listen 127.0.0.1:0 --store "sqlite:$work/server.db" --seed "$seed" \
  --sms-outbox "$VELMORA_SMS_OUTBOX" --uploads "$work/uploads" --no-access-log >"$work/server.log" 2>&1 &
pids+=($!)
server=$(address_in "$work/server.log" listening)

# The TLS front of docs/server.md, with a certificate of its own that the app is told to trust,
# and a log of each request's bytes by path.
tls_port=$(free_port)
"$source_dir/app/tests/tls-front.sh" "$work" "$server" "$tls_port" "log_format bytes '\$uri \$request_length \$bytes_sent';" \
  "access_log $work/tls-requests.log bytes;"

# The other side of the conversation: the crew members' wives, signed in as their app would.
# shellcheck source=../../server/bench/sign-in.sh
. "$source_dir/server/bench/sign-in.sh"
push() {  # push TOKEN FROM TO TEXT
  curl -sfG -H "Authorization: Bearer $1" "http://$server/KDXMobileAPI/api/messenger/pushmessage" \
    --data-urlencode "sender_control_id=$2" --data-urlencode "recipient_control_id=$3" \
    --data-urlencode "message=$4" >/dev/null
}
now_ms() { date +%s%3N; }

sign_in_script() {  # USER PASSWORD SIM
  cat <<DRIVE
settle
tap fields/txtUsername
type $1
tap fields/txtPassword
type $2
tap fields/btnSignin
settle 30000
tap simValidator/txtSmsCode
type-sms-code $3
tap simValidator/btnConfirm
settle 30000
tap checkBox
tap btnOption1
settle 30000
frames 30
settle
DRIVE
}

# Plays lines written to a FIFO, so the script can wait for the phone between them.
start_phone() {  # NAME ROOT
  local data=$work/$1
  mkdir -p "$data"
  printf 'trusted_certificates = %s\n' "$work/cert.pem" >"$data/settings.ini"
  rm -f "$work/$1.fifo"
  mkfifo "$work/$1.fifo"
  "$build/app/tools/velmora-drive/velmora-drive" --server "$2" --data "$data" --keys "$data-keys" --script "$work/$1.fifo" \
    >"$work/$1.out" 2>&1 &
  phone_pid=$!
  exec 3>"$work/$1.fifo"
}
say() { printf '%s\n' "$@" >&3; }
stop_phone() {  # NAME: ends the script and waits for the phone
  exec 3>&-
  wait "$phone_pid" || { echo "the phone $1 failed:"; tail -n 20 "$work/$1.out"; exit 1; }
}
wait_line() {  # NAME PATTERN: waits until the phone has printed a line matching PATTERN
  for _ in $(seq 1 6000); do
    grep -q "$2" "$work/$1.out" && return
    kill -0 "$phone_pid" 2>/dev/null || { echo "the phone $1 ended:"; tail -n 20 "$work/$1.out"; exit 1; }
    sleep 0.1
  done
  echo "the phone $1 never printed $2"; exit 1
}
stats_of() { grep "$2" "$work/$1.out" | tail -n1 | sed -n 's/.*up=\([0-9]*\) down=\([0-9]*\) requests=\([0-9]*\).*/\1 \2 \3/p'; }

# One set-up: the link in front of UPSTREAM, the phone on ROOT.
measure() {  # LABEL UPSTREAM ROOT [LINK_OPTIONS...]
  local label=$1 upstream=$2 root_scheme=$3
  shift 3
  "$build/tools/velmora-link/velmora-link" --listen 127.0.0.1:0 --upstream "$upstream" --control 127.0.0.1:0 "$@" \
    >"$work/link-$label.log" 2>&1 &
  pids+=($!)
  local at control
  at=$(address_in "$work/link-$label.log" listening)
  control=$(address_in "$work/link-$label.log" control)
  export VELMORA_LINK_CONTROL=$control
  local root="$root_scheme://$at/"

  # (a) the idle messenger, then a message pushed to it.
  start_phone "idle-$label" "$root"
  say "link shape delay_ms=300 rate_bps=8000"
  sign_in_script juan.delacruz 'Seafarer#2024' 09171234567 >&3
  say "tap btnOk" "frames 10" "tap hamburger" "frames 5" "settle" "frames 40" "tap module3" "run-seconds 10"
  say "link reset-stats" "run-seconds $idle" "link stats"
  wait_line "idle-$label" 'up=.*down='
  local idle_stats pushed_at held_at
  idle_stats=$(stats_of "idle-$label" 'up=')
  say "await-sql 30 1 SELECT COUNT(*) FROM messages WHERE message = 'bench-ping-$label'"
  pushed_at=$(now_ms)
  push "$MARIA_TOKEN" 20031 10021 "bench-ping-$label"
  wait_line "idle-$label" 'await-sql held'
  held_at=$(sed -n 's/^await-sql held at_ms=//p' "$work/idle-$label.out" | tail -n1)
  stop_phone "idle-$label"

  # (b) a typical session.
  start_phone "session-$label" "$root"
  say "link shape delay_ms=300 rate_bps=8000" "link reset-stats"
  sign_in_script ramon.villanueva 'Bosun@Sea77' 09181112233 >&3
  say "tap btnOk" "frames 10" "run-seconds 20" "settle 30000"
  say "tap hamburger" "settle" "tap text:Payslip" "settle" "tap pinValidator/txtSmsCode" "type 2580" \
    "tap pinValidator/btnConfirm" "settle 30000" "expect-dialog Net amount" "tap btnOk" "settle"
  say "tap hamburger" "frames 5" "settle" "frames 40" "tap text:Messenger" "run-seconds 5"
  say "tap contact20041" "run-seconds 1" "tap messageBar/txtMessage" "frames 5" "type Nakarating na kami sa Busan." \
    "tap messageBar/btnSend" \
    "await-sql 60 1 SELECT COUNT(*) FROM messages WHERE message = 'Nakarating na kami sa Busan.' AND datetime_uploaded IS NOT NULL" \
    "run-seconds 1"
  wait_line "session-$label" 'await-sql held'
  push "$LIZA_TOKEN" 20041 10022 "Ingat palagi, Ramon."
  say "await-sql 60 1 SELECT COUNT(*) FROM messages WHERE message = 'Ingat palagi, Ramon.'" "link stats"
  wait_line "session-$label" 'up=.*down='
  local session_stats
  session_stats=$(stats_of "session-$label" 'up=')
  stop_phone "session-$label"

  # A bytes-only link sees no requests: their count comes from the plain one.
  read -r up down requests <<<"$idle_stats"
  printf '%-6s idle messenger: %7d B up %7d B down in %ss = %7.1f kB an hour; push to phone %d ms\n' \
    "$label" "$up" "$down" "$idle" "$(awk "BEGIN { print ($up + $down) * 3600 / $idle / 1000 }")" \
    "$((held_at - pushed_at))"
  read -r up down requests <<<"$session_stats"
  printf '%-6s typical session: %7d B up %7d B down = %7.1f kB\n' "$label" "$up" "$down" \
    "$(awk "BEGIN { print ($up + $down) / 1000 }")"
}

MARIA_TOKEN=$(sign_in maria.delacruz "$server" "$VELMORA_SMS_OUTBOX" "$seed")
LIZA_TOKEN=$(sign_in liza.villanueva "$server" "$VELMORA_SMS_OUTBOX" "$seed")
[ -n "$MARIA_TOKEN" ] && [ -n "$LIZA_TOKEN" ] || { echo "signing in the other side failed"; exit 1; }

measure plain "$server" http | tee "$work/plain.txt"
measure tls "127.0.0.1:$tls_port" https --raw | tee "$work/tls.txt"
# The plain link is the reference of the same run.
python3 - "$work/plain.txt" "$work/tls.txt" <<'PY'
import re, sys
def kb(path):
    return [float(x) for x in re.findall(r"= +([0-9.]+) kB", open(path).read())]
plain, tls = kb(sys.argv[1]), kb(sys.argv[2])
for name, p, t in zip(("idle messenger an hour", "typical session"), plain, tls):
    print("tls/plain %-24s %.2f" % (name, t / p))
PY

echo
echo "Each request through the TLS front (HTTP bytes, before TLS): path, count, median request and answer bytes"
python3 - "$work/tls-requests.log" <<'PY'
import collections, statistics, sys
rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    path, request, answer = line.split()
    rows[path].append((int(request), int(answer)))
for path, seen in sorted(rows.items(), key=lambda kv: -len(kv[1])):
    print("  %-72s %5d %7d %8d" % (path, len(seen), statistics.median(r for r, _ in seen),
                                   statistics.median(a for _, a in seen)))
PY
