#!/bin/sh
# with_registry.sh PEER EXPECTED_EXIT PROBE ARGS...: starts the simulated driver registry on
# loopback, runs the probe against it and fails unless the probe exits with EXPECTED_EXIT.
peer="$1"; expected="$2"; shift 2
fifo_dir=$(mktemp -d) || exit 2
mkfifo "$fifo_dir/address"
"$peer" --address 127.0.0.1 > "$fifo_dir/address" &
peer_pid=$!
trap 'kill "$peer_pid" 2>/dev/null; wait "$peer_pid" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
exec 3< "$fifo_dir/address"
read -r address <&3 || { echo "the registry did not start" >&2; exit 2; }
"$@" --registry "$address"
code=$?
if [ "$code" != "$expected" ]; then
    echo "probe exited with $code, expected $expected" >&2
    exit 1
fi
exit 0
