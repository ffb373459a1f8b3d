#!/usr/bin/env bash
# The real app's screens, measured: the headless app (velmora-drive) signs in to the demo
# back-end, a thread of 5,000 and one of 20,000 messages is written into its database, and each
# round opens both (tap to first frame), drags them, idles in them and reads the resident memory.
# Every figure is min/median/max over the rounds, beside a fixed single-thread CPU loop timed in
# the same rounds, with its ratio to that loop (ratios travel between machines, milliseconds do not).
#
#   screens.sh BUILD_DIR [ROUNDS]      (default 3)
#
# Writes only under BUILD_DIR/screens-bench.
set -euo pipefail

rounds=${2:-3}
source "$(dirname "$0")/bench-common.sh"
bench_begin "$1" screens-bench

export VELMORA_SMS_OUTBOX="$work/sms-outbox.txt"
bench_start_server --store "sqlite:$work/server.db" \
  --seed "$source_dir/server/seed/demo.json" --sms-outbox "$VELMORA_SMS_OUTBOX" --uploads "$work/uploads"

# N messages between the crew member (10021) and CONTACT, a third of them his own and already
# uploaded, of varied lengths so that some wrap.
seed_thread() {
  local contact=$1 n=$2
  echo "sql WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < $n)" \
    "INSERT INTO messages (receiver_cid, sender_cid, message, datetime, datetime_uploaded, client_id)" \
    "SELECT CASE WHEN i % 3 = 0 THEN '$contact' ELSE '10021' END, CASE WHEN i % 3 = 0 THEN '10021' ELSE '$contact' END," \
    "'Message ' || i || substr(' about the crossing, the weather at sea and when the ship is due in port again', 1, (i * 37) % 90)," \
    "datetime('2026-01-01', '+' || i || ' minutes'), CASE WHEN i % 3 = 0 THEN datetime('2026-01-01', '+' || i || ' minutes') END," \
    "CASE WHEN i % 3 = 0 THEN 'bench-$contact-' || i END FROM k"
}

# One round's script: sign in, open the messenger, seed both threads, then measure each.
round_script() {
  cat "$source_dir/app/bench/screens-signin.drive"
  echo "sql INSERT INTO contact_list (control_id, name) VALUES ('20041', 'LIZA VILLANUEVA')"
  seed_thread 20031 5000
  seed_thread 20041 20000
  # The list is built again when a thread closes: the seeded contact shows up.
  printf 'tap contact0\nframes 30\ntap chatDetails/btnReturn\nframes 30\nsettle 600\n'
  for contact in 20031 20041; do
    echo "# thread $contact"
    echo "rss"
    echo "timed tap contact$contact"
    printf 'frames 30\nsettle 600\n'
    echo "rss"
    echo "frame-stats 60 messageHolder 0 900"
    printf 'frames 60\nsettle 600\n'
    echo "frame-stats 120"
    printf 'screenshot %s\n' "$work/thread$contact-round\$ROUND.png"
    printf 'tap chatDetails/btnReturn\nframes 30\n'
  done
}

# thread order in the log: 20031 (5,000), then 20041 (20,000).
bench_rounds "$rounds" '
  /^rss kb=/ { split($2, a, "="); rss[++nr] = a[2] }
  /^timed ms=/ { split($2, a, "="); open[++no] = a[2] }
  /^frame-stats/ { split($3, a, "="); fs[++nf] = a[2] }
  END {
    print "calibration", cal
    print "open5000", open[1]; print "drag5000", fs[1]; print "idle5000", fs[2]; print "rssgrowth5000", (rss[2] - rss[1]) / 1024
    print "open20000", open[2]; print "drag20000", fs[3]; print "idle20000", fs[4]; print "rss20000", rss[4] / 1024
  }'

awk -v rounds="$rounds" "$BENCH_STATS_AWK"'
  END {
    stats("calibration"); cal = mid
    printf "calibration (fixed CPU loop, one thread): %.1f / %.1f / %.1f ms (min/median/max of %d rounds)\n\n", lo, mid, hi, rounds
    printf "%-44s %-8s %28s %12s\n", "measure", "goal", "min / median / max", "median/cal"
    split("open5000 drag5000 idle5000 rssgrowth5000 open20000 drag20000 idle20000 rss20000", names, " ")
    label["open5000"] = "open a thread of 5,000 (tap to first frame)"; goal["open5000"] = "50 ms"
    label["drag5000"] = "frame while dragging it (median)"; goal["drag5000"] = "4 ms"
    label["idle5000"] = "idle frame in it (median)"; goal["idle5000"] = "0.5 ms"
    label["rssgrowth5000"] = "RSS growth opening it"; goal["rssgrowth5000"] = "20 MB"
    label["open20000"] = "open a thread of 20,000 (tap to first frame)"; goal["open20000"] = "50 ms"
    label["drag20000"] = "frame while dragging it (median)"; goal["drag20000"] = "4 ms"
    label["idle20000"] = "idle frame in it (median)"; goal["idle20000"] = "0.5 ms"
    label["rss20000"] = "RSS with it open"; goal["rss20000"] = "-"
    for (i = 1; i <= 8; ++i) {
      k = names[i]; stats(k)
      unit = (k ~ /^rss/) ? "MB" : "ms"
      ratio = (unit == "ms") ? sprintf("%.5f", mid / cal) : "-"
      printf "%-44s %-8s %9.2f / %7.2f / %7.2f %s %12s\n", label[k], goal[k], lo, mid, hi, unit, ratio
    }
  }' "$work/results.txt"
