#!/usr/bin/env bash
# Throughput and p99 latency of checkupdates (a read) and popmessage (a write) against nginx
# serving a static file of the same answer size, in the same run, with wrk on loopback.
#
#   wrk-vs-nginx.sh BUILD_DIR [sqlite|postgresql://...|postgresql] [SERVERS] [USERS]
#
# "postgresql" alone takes the database from VELMORA_TEST_POSTGRES, as set by
# server/tests/with-postgres.sh, which can run this script against a throwaway cluster.
# SERVERS (default 1) server processes share the store; wrk's connections are split between
# them. USERS (default 10000, 10 to 10000) crew members, each with an allottee, are added through
# the store's API and signed in (velmora-bench-users); the requests are spread over them. Each
# figure is min/median/max of ROUNDS (default 3) runs of DURATION (default 10s), each run followed
# by nginx's, with the machine's 1-minute load when the run ended.
# The demo crew member is signed in as the app does, with the code read from the demo SMS outbox,
# to fetch the answers nginx serves.
set -euo pipefail

build=$(cd "$1" && pwd)
store_kind=${2:-sqlite}
servers=${3:-1}
users=${4:-10000}
(( users >= 10 && users <= 10000 )) || { echo "USERS must be 10 to 10000"; exit 2; }
rounds=${ROUNDS:-3}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-256}
threads=${THREADS:-4}
here=$(cd "$(dirname "$0")" && pwd)
seed=$here/../seed/demo.json
# shellcheck source=bench-work.sh
. "$here/bench-work.sh"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

store="sqlite:$work/bench.sqlite"
[ "$store_kind" = postgresql ] && store_kind=$VELMORA_TEST_POSTGRES
[ "$store_kind" = sqlite ] || store=$store_kind

ports=()
for i in $(seq 1 "$servers"); do
  "$build/server/velmora-server" --listen 127.0.0.1:0 --store "$store" --seed "$seed" --threads "$threads" \
    --no-access-log --uploads "$work/uploads" --sms-outbox "$work/outbox$i.txt" >"$work/server$i.out" 2>"$work/server$i.log" &
  pids+=($!)
  for _ in $(seq 50); do grep -q listening "$work/server$i.out" 2>/dev/null && break; sleep 0.1; done
  ports+=("$(sed -n 's/^listening on .*://p' "$work/server$i.out")")
  [ -n "${ports[-1]}" ] || { cat "$work/server$i.log"; exit 1; }
done

# Signs in on the first server (the store is shared) and prints the session token.
# shellcheck source=sign-in.sh
. "$here/sign-in.sh"
# The crew member 10021 signs in through the real operations; his daughter 20032 is written to
# once, so that nginx can serve a pull's answer holding one message.
CREW_TOKEN=$(sign_in juan.delacruz "127.0.0.1:${ports[0]}" "$work/outbox1.txt" "$seed")
KIN_TOKEN=$(sign_in ana.delacruz "127.0.0.1:${ports[0]}" "$work/outbox1.txt" "$seed")
[ -n "$CREW_TOKEN" ] && [ -n "$KIN_TOKEN" ] || { echo "signing in failed"; cat "$work/server1.log"; exit 1; }
"$build/server/velmora-bench-users" "$store" "$users" >"$work/users.txt"
export USERS_FILE=$work/users.txt BENCH_DIR=$here WRK_THREADS=$threads

api="http://127.0.0.1:${ports[0]}/KDXMobileAPI/api"
mkdir -p "$work/html"
curl -s -H "Authorization: Bearer $CREW_TOKEN" "$api/system/checkupdates?recipient_control_id=10021" >"$work/html/checkupdates.xml"
curl -s -H "Authorization: Bearer $KIN_TOKEN" "$api/messenger/popmessage?recipient_control_id=20032&ack=" >/dev/null
curl -s -H "Authorization: Bearer $KIN_TOKEN" "$api/messenger/popmessage?recipient_control_id=20032&ack=" >"$work/html/popmessage.xml"
curl -s -H "Authorization: Bearer $CREW_TOKEN" "$api/messenger/pushmessage?sender_control_id=10021&recipient_control_id=20032&message=bench" >/dev/null
curl -s -H "Authorization: Bearer $KIN_TOKEN" "$api/messenger/popmessage?recipient_control_id=20032&ack=" >"$work/html/push+pop.xml"

nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  default_type application/xml;
  keepalive_requests 1000000;
  server { listen 127.0.0.1:$nginx_port; root $work/html; }
}
CONF
nginx -c "$work/nginx.conf" -p "$work"
pids+=("$(cat "$work/nginx.pid")")

# Prints "requests/s p99-ms errors empty-pulls load" for one run against the given base URLs
# (connections split). SCRIPT is a wrk Lua script that picks the requests (and their tokens), or
# "-" for PATH alone.
measure() {
  local path=$1 script=$2; shift 2
  local bases=("$@") outs=() n=${#bases[@]} opts=()
  [ "$script" = - ] || opts=(-s "$script")
  for i in "${!bases[@]}"; do
    wrk -t"$threads" -c"$((connections / n))" -d"$duration" --latency "${opts[@]}" "${bases[$i]}$path" >"$work/wrk$i.txt" &
    outs+=($!)
  done
  wait "${outs[@]}"
  for i in "${!bases[@]}"; do cat "$work/wrk$i.txt"; done | awk '
    /Requests\/sec/ { rps += $2 }
    /^ +99%/ { v = $2; ms = v + 0; if (v ~ /us$/) ms /= 1000; else if (v ~ /[^m]s$/) ms *= 1000; if (ms > p99) p99 = ms }
    /Non-2xx/ { bad += $NF }
    /^empty pulls:/ { empty += $3 }
    END { printf "%.0f %.2f %d %d ", rps, p99, bad, empty }'
  cut -d' ' -f1 /proc/loadavg
}

# min/median/max of one column of a file of runs.
spread() { cut -d' ' -f"$1" "$2" | sort -g | awk '{ a[NR] = $1 } END { printf "%s/%s/%s", a[1], a[int((NR + 1) / 2)], a[NR] }'; }

server_bases=()
for port in "${ports[@]}"; do server_bases+=("http://127.0.0.1:$port"); done
echo "store: ${store_kind%%:*}, servers: $servers, users: $users, server threads and nginx workers: $threads," \
  "wrk: $connections connections, $rounds x $duration; min/median/max; load: 1-minute load average after each run"
printf "%-13s %6s %24s %22s %24s %22s %16s %7s %6s %16s\n" operation bytes server_rps p99_ms nginx_rps \
  p99_ms ratio_median errors empty load
# popmessage alone finds nothing (as most of the app's polls do); push+pop makes every pull take
# the message just written, so it measures the write path. nginx serves the same answer sizes.
for name in checkupdates popmessage push+pop; do
  script=$here/each-user.lua
  [ "$name" = push+pop ] && script=$here/push-then-pop.lua
  export REQUEST=$name
  : >"$work/s.txt"; : >"$work/n.txt"
  for _ in $(seq "$rounds"); do
    measure / "$script" "${server_bases[@]}" >>"$work/s.txt"
    measure "/$name.xml" - "http://127.0.0.1:$nginx_port" >>"$work/n.txt"
  done
  s_rps=$(cut -d' ' -f1 "$work/s.txt" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  n_rps=$(cut -d' ' -f1 "$work/n.txt" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  printf "%-13s %6s %24s %22s %24s %22s %16.2f %7s %6s %16s\n" "$name" "$(wc -c <"$work/html/$name.xml")" \
    "$(spread 1 "$work/s.txt")" "$(spread 2 "$work/s.txt")" "$(spread 1 "$work/n.txt")" "$(spread 2 "$work/n.txt")" \
    "$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { print a / b }')" "$(awk '{ e += $3 } END { print e + 0 }' "$work/s.txt")" \
    "$(awk '{ e += $4 } END { print e + 0 }' "$work/s.txt")" "$(spread 5 "$work/s.txt")"
done
