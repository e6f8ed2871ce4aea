# Busy loops that keep every core occupied while the tests run, for scripts/stress-test and
# scripts/sanitize (sourced by them, not run). A test that depends on the machine's speed or load
# fails under them.

busy_loop_pids=()

# Ends the loops started so far.
stop_busy_loops() {
  for pid in "${busy_loop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_loop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_loop_pids=()
}

# Refuses a count that is no whole number (the value of ZV_STRESS_HOGS), naming it.
check_busy_loop_count() {
  if ! [[ "$1" =~ ^[0-9]{1,4}$ ]]; then
    echo "ZV_STRESS_HOGS must be a whole number of busy loops (0 to 9999), not \"$1\"" >&2
    exit 2
  fi
}

# Starts $1 busy loops; they end with the script however it ends (an interruption included).
start_busy_loops() {
  check_busy_loop_count "$1"
  trap stop_busy_loops EXIT
  trap 'exit 130' INT TERM
  local i
  for ((i = 0; i < $1; i++)); do
    (while :; do :; done) &
    busy_loop_pids+=($!)
  done
}

# How many times longer the tests' waits may take beside $1 busy loops: 4, and 4 for each further
# core's worth of loops (16 loops on 8 cores: 8).
busy_loop_time_scale() {
  check_busy_loop_count "$1"
  local cores loads
  cores=$(nproc)
  loads=$((($1 + cores - 1) / cores))
  echo $((4 * (loads > 1 ? loads : 1)))
}
