#!/usr/bin/env bash
# The real app's pictures and answers, measured: the headless app (velmora-drive) signs in to
# the demo back-end, which serves 50 pictures of 1080x720, and opens the news with 50 articles
# that show them. The back-end answers 20 articles a page and the app asks for page 0 only, so
# the list of 50 comes from the app's cached copy: the ship's link simulator fails that one
# news request, while every picture comes from the back-end. Each round reads the resident
# memory with the news shown, after scrolling to the end and after scrolling back; then, in the same running app, it times the normalisation of a 1 MiB
# answer (JSON and XML) against a bare XML parse of it. Every figure is min/median/max over
# the rounds, beside a fixed single-thread CPU loop timed in the same rounds.
#
#   pictures.sh BUILD_DIR [ROUNDS]      (default 3)
#
# Writes only under BUILD_DIR/pictures-bench.
set -euo pipefail

rounds=${2:-3}
source "$(dirname "$0")/bench-common.sh"
bench_begin "$1" pictures-bench

# Pictures: a 1080x720 scene each, its colours by number, so that no two compress alike.
cat >"$work/picture.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv) {
  int n = atoi(argv[1]), w = 1080, h = 720;
  printf("P6\n%d %d\n255\n", w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int wave = ((x * (n + 3) / 7) ^ (y * (n + 5) / 9)) & 63;
      putchar((x * 255 / w + n * 37) & 255);
      putchar((y * 255 / h + wave) & 255);
      putchar((n * 91 + wave * 2) & 255);
    }
  return 0;
}
C
cc -O2 -o "$work/picture" "$work/picture.c"
cp -r "$source_dir/server/seed/images" "$work/images"
mkdir -p "$work/images/bench"
for n in $(seq 1 50); do "$work/picture" "$n" | cjpeg -quality 85 >"$work/images/bench/bench-$n.jpg"; done
# The news answer of 50 articles, as the app stores it, for an SQL string literal.
news=$(for n in $(seq 1 50); do
  printf '<article><title>Fleet notice %d</title><entry_date>2026-01-%02dT08:00:00</entry_date>' "$n" $((1 + n % 28))
  printf '<body>Notice %d for every crew member on board.</body><image_url>images\\bench\\bench-%d.jpg</image_url></article>' "$n" "$n"
done)
news="<response><news>$news</news></response>"

# 1 MiB answers for the normalisation measure: the news answer as JSON and as XML.
awk 'BEGIN {
  json = "{\"news\":{"; xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response xmlns=\"http://tempuri.org/\">\n  <news>\n"
  for (n = 0; length(xml) < 1048576; ++n) {
    title = "Fleet notice " n; date = "2024-03-" (1 + n % 28) "T08:30:00"; image = "uploads/news/" n ".jpg"
    body = "Crew members joining vessel " n " must complete the pre-departure seminar & medical examination before the scheduled sign-on date."
    xbody = body; sub(/&/, "\\&amp;", xbody)
    json = json (n ? "," : "") "\"item\":{\"id\":" n ",\"title\":\"" title "\",\"entry_date\":\"" date "\",\"body\":\"" body "\",\"image_url\":\"" image "\"}"
    xml = xml "    <item>\n      <id>" n "</id>\n      <title>" title "</title>\n      <entry_date>" date "</entry_date>\n      <body>" xbody "</body>\n      <image_url>" image "</image_url>\n    </item>\n"
  }
  printf "%s}}", json > "'"$work/answer.json"'"
  printf "%s  </news>\n</response>\n", xml > "'"$work/answer.xml"'"
}'

export VELMORA_SMS_OUTBOX="$work/sms-outbox.txt"
bench_start_server --store "sqlite:$work/server.db" --seed "$source_dir/server/seed/demo.json" \
  --images "$work/images" --sms-outbox "$VELMORA_SMS_OUTBOX" --uploads "$work/uploads"
bench_start_link

# One round: sign in, put the 50 articles in the cached copy, open the promotions and then the
# news again with its request failed once; let the first pictures arrive, then drag the list
# to its end and back, a screen at a time, letting the pictures in view arrive.
round_script() {
  sed '/^tap hamburger/,$d' "$source_dir/app/bench/screens-signin.drive"
  echo "sql UPDATE cache SET content = '$news' WHERE name = 'cache/news'"
  echo "link fault 502 path=api/news/getall count=1"
  for module in 2 1; do printf 'tap hamburger\nframes 40\ntap module%d\nframes 40\nsettle 3000\n' "$module"; done
  printf 'frames 60\nsettle 3000\nframes 30\nexpect-text newsItem50/txtHeader Fleet notice 50\n'
  echo "rss"
  echo "screenshot $work/news-top-round\$ROUND.png"
  for direction in -1 1; do
    for _ in $(seq 1 30); do
      echo "drag mask#3 0 $((direction * 1500)) 6"
      printf 'frames 4\nsettle 600\n'
    done
    printf 'frames 150\nsettle 600\n'
    echo "rss"
    echo "screenshot $work/news-scrolled$direction-round\$ROUND.png"
  done
  echo "normalise-stats $work/answer.json 15 $work/answer.xml"
  echo "normalise-stats $work/answer.xml 15"
}

bench_rounds "$rounds" '
  /^rss kb=/ { split($2, a, "="); rss[++nr] = a[2] }
  /^normalise-stats/ { for (i = 2; i <= NF; ++i) { split($i, a, "="); v[a[1]] = a[2] }
                       ++ns; ratio[ns] = v["ratio"]; faults[ns] = v["normalise_faults"] }
  END {
    print "calibration", cal
    print "rssshown", rss[1] / 1024; print "rssend", rss[2] / 1024; print "rssback", rss[3] / 1024
    print "jsonratio", ratio[1]; print "jsonfaults", faults[1]; print "xmlratio", ratio[2]; print "xmlfaults", faults[2]
  }'

awk -v rounds="$rounds" "$BENCH_STATS_AWK"'
  END {
    stats("calibration")
    printf "calibration (fixed CPU loop, one thread): %.1f / %.1f / %.1f ms (min/median/max of %d rounds)\n\n", lo, mid, hi, rounds
    printf "%-58s %-6s %28s\n", "measure", "goal", "min / median / max"
    split("rssshown rssend rssback jsonratio jsonfaults xmlratio xmlfaults", names, " ")
    label["rssshown"] = "RSS, news with 50 pictures shown"; goal["rssshown"] = "80"; unit["rssshown"] = "MB"
    label["rssend"] = "RSS, scrolled to the end"; goal["rssend"] = "80"; unit["rssend"] = "MB"
    label["rssback"] = "RSS, scrolled back to the top"; goal["rssback"] = "80"; unit["rssback"] = "MB"
    label["jsonratio"] = "normalise 1 MiB JSON / bare parse of its XML (in the app)"; goal["jsonratio"] = "3"; unit["jsonratio"] = "x"
    label["jsonfaults"] = "  page faults per JSON normalisation"; goal["jsonfaults"] = "-"; unit["jsonfaults"] = ""
    label["xmlratio"] = "normalise 1 MiB XML / bare parse of it (in the app)"; goal["xmlratio"] = "3"; unit["xmlratio"] = "x"
    label["xmlfaults"] = "  page faults per XML normalisation"; goal["xmlfaults"] = "-"; unit["xmlfaults"] = ""
    for (i = 1; i <= 7; ++i) {
      k = names[i]; stats(k)
      printf "%-58s %-6s %9.2f / %7.2f / %7.2f %s\n", label[k], goal[k], lo, mid, hi, unit[k]
    }
  }' "$work/results.txt"
