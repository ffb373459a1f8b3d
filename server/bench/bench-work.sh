# Sourced by the benchmarks: a work folder in $work, removed at exit, and every process whose id
# is added to pids stopped then.
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
