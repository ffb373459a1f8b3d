#!/usr/bin/env bash
# Throughput and p99 latency of checkupdates (a read) and popmessage (a write) against nginx
# serving a static file of the same answer size, in the same run, with wrk on loopback.
#
#   wrk-vs-nginx.sh BUILD_DIR [sqlite|postgresql://...|postgresql] [SERVERS]
#
# "postgresql" alone takes the database from VELMORA_TEST_POSTGRES, as set by
# server/tests/with-postgres.sh, which can run this script against a throwaway cluster.
# SERVERS (default 1) server processes share the store; wrk's connections are split between
# them. Each figure is the median of ROUNDS (default 3) runs of DURATION (default 10s).
# The requests carry session tokens got by signing in as the app does, with the code read from
# the demo SMS outbox.
set -euo pipefail

build=$(cd "$1" && pwd)
store_kind=${2:-sqlite}
servers=${3:-1}
rounds=${ROUNDS:-3}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-256}
threads=${THREADS:-4}
here=$(cd "$(dirname "$0")" && pwd)
seed=$here/../seed/demo.json
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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
sign_in() {
  local user=$1 vrds="http://127.0.0.1:${ports[0]}/QuorlinVRDSWebAPI/API/MobileApp" password sim code
  password=$(python3 -c 'import json, sys
print(next(u["password"] for u in json.load(open(sys.argv[1]))["users"] if u.get("username") == sys.argv[2]))' "$seed" "$user")
  sim=$(curl -sfG "$vrds/GetUsernamePassword" --data-urlencode "Username=$user" --data-urlencode "Password=$password" |
    sed -n 's:.*<MobileNo>\([0-9]*\)</MobileNo>.*:\1:p')
  code=$(sed -n "s/.* to $sim: .*code is \([0-9]\{5\}\).*/\1/p" "$work/outbox1.txt" | tail -1)
  curl -sfG "$vrds/GetValidateSimCardWithCode" --data-urlencode "simCardNumber=$sim" --data-urlencode "code=$code" |
    sed -n 's:.*<session_token>\([0-9a-f]*\)</session_token>.*:\1:p'
}
# The crew member 10021 reads his counters and writes to his daughter 20032, who polls.
CREW_TOKEN=$(sign_in juan.delacruz)
KIN_TOKEN=$(sign_in ana.delacruz)
[ -n "$CREW_TOKEN" ] && [ -n "$KIN_TOKEN" ] || { echo "signing in failed"; cat "$work/server1.log"; exit 1; }
export CREW_TOKEN KIN_TOKEN

checkupdates="/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021"
popmessage="/KDXMobileAPI/api/messenger/popmessage?recipient_control_id=20032"
mkdir -p "$work/html"
curl -s -H "Authorization: Bearer $CREW_TOKEN" "http://127.0.0.1:${ports[0]}$checkupdates" >"$work/html/checkupdates.xml"
curl -s -H "Authorization: Bearer $KIN_TOKEN" "http://127.0.0.1:${ports[0]}$popmessage" >"$work/html/popmessage.xml"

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

# Prints "requests/s p99-ms errors" for one run against the given base URLs (connections split).
# SCRIPT is a wrk Lua script that picks the requests (and their tokens), or "-" for PATH alone,
# sent with TOKEN when one is given.
measure() {
  local path=$1 script=$2 token=$3; shift 3
  local bases=("$@") outs=() n=${#bases[@]} opts=()
  [ "$script" = - ] || opts=(-s "$script")
  [ -z "$token" ] || opts+=(-H "Authorization: Bearer $token")
  for i in "${!bases[@]}"; do
    wrk -t"$threads" -c"$((connections / n))" -d"$duration" --latency "${opts[@]}" "${bases[$i]}$path" >"$work/wrk$i.txt" &
    outs+=($!)
  done
  wait "${outs[@]}"
  for i in "${!bases[@]}"; do cat "$work/wrk$i.txt"; done | awk '
    /Requests\/sec/ { rps += $2 }
    /^ +99%/ { v = $2; ms = v + 0; if (v ~ /us$/) ms /= 1000; else if (v ~ /[^m]s$/) ms *= 1000; if (ms > p99) p99 = ms }
    /Non-2xx/ { bad += $NF }
    END { printf "%.0f %.2f %d\n", rps, p99, bad }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

server_bases=()
for port in "${ports[@]}"; do server_bases+=("http://127.0.0.1:$port"); done
echo "store: ${store_kind%%:*}, servers: $servers, server threads and nginx workers: $threads, wrk: $connections connections, $rounds x $duration"
printf "%-13s %6s %12s %9s %12s %9s %7s %7s\n" operation bytes server_rps p99_ms nginx_rps p99_ms ratio errors
# popmessage alone mostly finds nothing (as the app's polls do); push+pop makes every pull
# take a waiting message, so it measures the write path. nginx serves the pull's answer size.
for name in checkupdates popmessage push+pop; do
  path=$checkupdates; file=checkupdates.xml; script=-; token=$CREW_TOKEN
  [ "$name" = popmessage ] && { path=$popmessage; file=popmessage.xml; token=$KIN_TOKEN; }
  [ "$name" = push+pop ] && { path=/; file=popmessage.xml; script=$here/push-then-pop.lua; token=; }
  : >"$work/s.txt"; : >"$work/n.txt"
  for _ in $(seq "$rounds"); do
    measure "$path" "$script" "$token" "${server_bases[@]}" >>"$work/s.txt"
    measure "/$file" - "" "http://127.0.0.1:$nginx_port" >>"$work/n.txt"
  done
  s_rps=$(cut -d' ' -f1 "$work/s.txt" | median); s_p99=$(cut -d' ' -f2 "$work/s.txt" | median)
  n_rps=$(cut -d' ' -f1 "$work/n.txt" | median); n_p99=$(cut -d' ' -f2 "$work/n.txt" | median)
  errors=$(awk '{ e += $3 } END { print e + 0 }' "$work/s.txt")
  printf "%-13s %6s %12s %9s %12s %9s %7.2f %7s\n" "$name" "$(wc -c <"$work/html/$file")" "$s_rps" "$s_p99" \
    "$n_rps" "$n_p99" "$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { print a / b }')" "$errors"
done
