# Shared by the scripts that measure the real app (screens.sh, pictures.sh); sourced, not run.
#
#   bench_begin BUILD_DIR NAME   sets build, source_dir and work (BUILD_DIR/NAME, made empty),
#                                stops the back-end on exit and builds the calibration loop
#   bench_start_server ARGS...   starts velmora-server on a free loopback port with ARGS and
#                                sets server_address
#   bench_start_link             puts the ship's link simulator between the app and the
#                                server: server_address then names the link, and
#                                VELMORA_LINK_CONTROL its control port
#   bench_calibrate              prints the calibration loop's time in ms
#   bench_drive_round R          plays the script that round_script prints (with $ROUND as R)
#                                in the headless app on a data folder of its own; the output
#                                goes to $work/roundR.log
#   bench_rounds N PROGRAM       plays N rounds; after each, the awk PROGRAM (given the round's
#                                calibration time as cal) turns the round's log into lines
#                                "name value", gathered in $work/results.txt
#   BENCH_STATS_AWK              an awk function stats(name) that sets lo, mid and hi over the
#                                values of name in lines "name value"

bench_begin() {
  build=$(cd "$1" && pwd)
  source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  work=$build/$2
  rm -rf "$work"
  mkdir -p "$work"
  server_pid= link_pid=
  trap bench_cleanup EXIT

  # The reference: a fixed integer loop that no compiler can fold, one thread.
  cat >"$work/calibrate.c" <<'C'
#include <stdint.h>
#include <stdio.h>
#include <time.h>
int main(void) {
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  uint64_t x = 88172645463325252ull;
  for (long i = 0; i < 200000000L; ++i) { x ^= x << 13; x ^= x >> 7; x ^= x << 17; }
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%.3f %llu\n", (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6, (unsigned long long)(x & 1));
  return 0;
}
C
  cc -O2 -o "$work/calibrate" "$work/calibrate.c"
}

bench_cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$link_pid" ] && kill "$link_pid" 2>/dev/null
  wait 2>/dev/null || true
}

bench_calibrate() {
  "$work/calibrate" | cut -d' ' -f1
}

bench_start_server() {
  "$build/server/velmora-server" --listen 127.0.0.1:0 "$@" >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 200); do grep -q '^listening on ' "$work/server.log" && break; sleep 0.05; done
  server_address=$(sed -n 's/^listening on //p' "$work/server.log" | head -n1)
  [ -n "$server_address" ] || { echo "the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
}

bench_start_link() {
  "$build/tools/velmora-link/velmora-link" --listen 127.0.0.1:0 --upstream "$server_address" \
    --control 127.0.0.1:0 >"$work/link.log" 2>&1 &
  link_pid=$!
  for _ in $(seq 1 200); do grep -q '^control on ' "$work/link.log" && break; sleep 0.05; done
  server_address=$(sed -n 's/^listening on //p' "$work/link.log" | head -n1)
  VELMORA_LINK_CONTROL=$(sed -n 's/^control on //p' "$work/link.log" | head -n1)
  [ -n "$server_address" ] && [ -n "$VELMORA_LINK_CONTROL" ] || { echo "the link did not start" >&2; cat "$work/link.log" >&2; exit 1; }
  export VELMORA_LINK_CONTROL
}

bench_drive_round() {
  local r=$1
  round_script | sed "s/\$ROUND/$r/" >"$work/round$r.drive"
  QT_QPA_PLATFORM=offscreen "$build/app/tools/velmora-drive/velmora-drive" --server "http://$server_address/" \
    --data "$work/app$r" --keys "$work/app$r-keys" --script "$work/round$r.drive" >"$work/round$r.log" 2>&1 ||
    { echo "round $r failed:" >&2; tail -n 5 "$work/round$r.log" >&2; exit 1; }
}

bench_rounds() {
  local rounds=$1 program=$2 r cal
  : >"$work/results.txt"
  for r in $(seq 1 "$rounds"); do
    cal=$(bench_calibrate)
    bench_drive_round "$r"
    awk -v cal="$cal" "$program" "$work/round$r.log" >>"$work/results.txt"
  done
}

BENCH_STATS_AWK='
  function stats(name,   n, i, j, t, v) {
    n = 0
    for (i = 1; i <= count[name]; ++i) v[++n] = val[name, i]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    lo = v[1]; hi = v[n]; mid = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { count[$1]++; val[$1, count[$1]] = $2 }
'
