#!/usr/bin/env bash
# An honest client's latency while idle connections crowd a server at a low descriptor limit.
#
#   descriptor-limit.sh BUILD_DIR
#
# The server runs under a descriptor limit of LIMIT (default 1024, soft and hard, so it cannot
# raise it) and a holder keeps IDLE (default 2000) connections open that never send a byte,
# opening a new one for each the server closes. Meanwhile wrk, the honest client, reads the news
# page on a few kept-alive connections. The same wrk run on the same server without the holder is
# the reference. Each figure is min/median/max of ROUNDS (default 3) runs of DURATION (default 10s).
set -euo pipefail

build=$(cd "$1" && pwd)
limit=${LIMIT:-1024}
idle=${IDLE:-2000}
rounds=${ROUNDS:-3}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-8}
here=$(cd "$(dirname "$0")" && pwd)
seed=$here/../seed/demo.json
# shellcheck source=bench-work.sh
. "$here/bench-work.sh"

(ulimit -n "$limit" && exec "$build/server/velmora-server" --listen 127.0.0.1:0 --store "sqlite:$work/bench.sqlite" \
  --seed "$seed" --threads 4 --no-access-log --uploads "$work/uploads" --sms-outbox "$work/outbox.txt" \
  >"$work/server.out" 2>"$work/server.log") &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*://p' "$work/server.out")
[ -n "$port" ] || { cat "$work/server.log"; exit 1; }
url="http://127.0.0.1:$port/KDXMobileAPI/api/news/getall?page_number=0"

# The holder: IDLE connections that never send; each one the server closes is opened again.
# Prints how many it reopened when stopped.
cat >"$work/hold.py" <<'PY'
import resource, selectors, signal, socket, sys
port, count = int(sys.argv[1]), int(sys.argv[2])
hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
selector = selectors.DefaultSelector()
reopened = 0
def open_one():
    s = socket.socket()
    s.setblocking(False)
    s.connect_ex(("127.0.0.1", port))
    selector.register(s, selectors.EVENT_READ)
for _ in range(count):
    open_one()
print("held", flush=True)
stop = False
def on_term(*_):
    global stop
    stop = True
signal.signal(signal.SIGTERM, on_term)
while not stop:
    for key, _ in selector.select(timeout=0.2):
        selector.unregister(key.fileobj)
        key.fileobj.close()
        reopened += 1
        open_one()
print("reopened", reopened, flush=True)
PY

# p99 of one wrk run, in milliseconds.
p99() {
  wrk -t2 -c"$connections" -d"$duration" --latency "$url" |
    awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
                       print (u == "us" ? v / 1000 : u == "s" ? v * 1000 : v) }'
}

stats() { sort -g | awk '{ a[NR] = $1 } END { printf "%.2f / %.2f / %.2f", a[1], a[int((NR + 1) / 2)], a[NR] }'; }

crowded=() quiet=() ratios=()
for round in $(seq 1 "$rounds"); do
  q=$(p99)
  python3 "$work/hold.py" "$port" "$idle" >"$work/holder$round.txt" &
  holder=$!
  pids+=($holder)
  for _ in $(seq 100); do grep -q held "$work/holder$round.txt" 2>/dev/null && break; sleep 0.1; done
  sleep 1
  c=$(p99)
  kill "$holder"
  wait "$holder" 2>/dev/null || true
  sleep 2  # the server closes what the holder left before the next quiet run
  quiet+=("$q") crowded+=("$c") ratios+=("$(awk -v c="$c" -v q="$q" 'BEGIN { printf "%.2f", c / q }')")
  echo "round $round: p99 ${q} ms alone, ${c} ms beside $idle idle connections ($(sed -n 's/reopened //p' "$work/holder$round.txt") reopened after the server closed them)"
done
echo "descriptor limit $limit, $idle idle connections, wrk -c$connections for $duration, $rounds rounds (min / median / max):"
echo "  honest p99 alone (ms):                 $(printf '%s\n' "${quiet[@]}" | stats)"
echo "  honest p99 beside the idle ones (ms):  $(printf '%s\n' "${crowded[@]}" | stats)"
echo "  ratio crowded / alone:                 $(printf '%s\n' "${ratios[@]}" | stats)"
echo "  accept-failure lines in the server log: $(grep -c 'accept: ' "$work/server.log" || true)"
