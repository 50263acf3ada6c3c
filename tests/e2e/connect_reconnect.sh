#!/usr/bin/env bash
# End to end: the real program (offscreen) against the board simulator. Proves
# from the simulator's frame log the board test, the start-up handshake in
# order, "Check Torq", the measurement requests, and the reconnection after the
# simulator is stopped and started again. Order is asserted, never speed: every
# wait is for something to happen, with a bound far beyond what a loaded machine
# needs, only so that a fault ends the script.
set -euo pipefail
hbridge=$1
sim=$2
source "$(dirname "$0")/scratch.sh"

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "== $f"; head -40 "$f"; done; exit 1; }

# Waits until the file has a line matching the pattern.
wait_for() {
  local file=$1 pattern=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no '$pattern' in $file after ${seconds}s"
}

# The frames of a log, without the time stamps.
frames() { cut -d' ' -f2- "$1"; }

# Asserts the first frames of a log: the board test, then the handshake, then Check Torq.
# The polling timers keep running while the board test lets window events run, so
# their requests (measurements, pre-driver status) may stand anywhere in between
# and are set aside here.
check_connection() {
  local log=$1
  mapfile -t f < <(frames "$log" | grep -v -E '^(01 0[BCD]|03 40) 00 00 00$')
  [ "${f[0]:-}" = "7F 5A 55 AA 01" ] || fail "$log: first frame is '${f[0]:-}', not the board test"
  local expected=("01 10 03 00 00" "01 02 06 00 00" "01 1F 00 00 00" "01 02 05 00 00")
  for i in 0 1 2 3; do
    [ "${f[$((i + 1))]:-}" = "${expected[$i]}" ] || fail "$log: handshake frame $i is '${f[$((i + 1))]:-}'"
  done
  # "Check Torq" follows the handshake.
  local rest
  rest=$(printf '%s\n' "${f[@]:5}")
  grep -q '^01 06 00 00 00$' <<<"$rest" || fail "$log: no Check Torq after the handshake"
}

"$sim" --log "$work/sim1.log" </dev/null >"$work/sim1.out" 2>&1 &
pids+=($!)
sim1=$!
# The simulator's tty appears once its adapter can be opened.
wait_for_adapter() {
  for _ in $(seq 600); do [ -e "/tmp/hbridge-$(id -u)/adapters/H-Bridge/tty" ] && return 0; sleep 0.1; done
  fail "the simulator published no adapter in 60 s"
}
wait_for_adapter

QT_QPA_PLATFORM=offscreen "$hbridge" >"$work/hbridge.out" 2>&1 &
pids+=($!)
hb=$!

# Check Torq ends the start-up sequence; a Read Current alone proves nothing,
# as the polling timer may send one while the board test still runs.
wait_for "$work/sim1.log" ' 01 06 00 00 00$' 60
check_connection "$work/sim1.log"
# At start no pre-driver status request goes out before a Kestro profile is
# applied, so none stands before Check Torq (the profiles follow it).
if frames "$work/sim1.log" | sed '/^01 06 00 00 00$/q' | grep -q '^03 40 00 00 00$'; then
  fail "an SPI status request went out before Check Torq"
fi
# The Pivon profile applied at start follows Check Torq; the Kestro board the
# simulator reports in its port status then applies the Kestro profile.
wait_for "$work/sim1.log" ' 03 C3 00 00 00$' 60
pivon=("01 01 03 00 00" "01 01 04 00 01" "01 03 04 00 01" "01 01 02 00 00" "01 01 01 00 32" "01 03 05 00 01")
kestro=("01 03 03 00 01" "01 01 03 00 00" "01 01 04 00 00" "01 03 05 00 01" "01 03 04 00 01" "01 01 02 00 00"
        "01 01 01 00 32" "03 01 04 00 00" "03 02 70 00 00" "03 03 00 00 00" "03 C0 00 00 00" "03 C1 00 00 00"
        "03 C2 00 00 00" "03 C3 00 00 00")
mapfile -t g < <(frames "$work/sim1.log" | grep -v -E '^(01 0[BCD]|03 40) 00 00 00$')
expected=("01 06 00 00 00" "${pivon[@]}" "${kestro[@]}")
for i in "${!expected[@]}"; do
  [ "${g[$((i + 5))]:-}" = "${expected[$i]}" ] || fail "profile frame $i is '${g[$((i + 5))]:-}', expected '${expected[$i]}'"
done
# With the Kestro area shown, the pre-driver status is polled.
for _ in $(seq 600); do
  frames "$work/sim1.log" | sed -n '/^03 C3 00 00 00$/,$p' | grep -q '^03 40 00 00 00$' && break
  sleep 0.1
done
frames "$work/sim1.log" | sed -n '/^03 C3 00 00 00$/,$p' | grep -q '^03 40 00 00 00$' ||
  fail "no pre-driver status request after the Kestro profile"
wait_for "$work/sim1.log" ' 01 0D 00 00 00$' 60
grep -q ' 01 0C 00 00 00$' "$work/sim1.log" || fail "no Read VBAT"
grep -q ' 01 0B 00 00 00$' "$work/sim1.log" || fail "no Read Temperature"

# Every Read Current follows a Read Temperature.
frames "$work/sim1.log" | awk 'prev != "01 0B 00 00 00" && $0 == "01 0D 00 00 00" { bad = 1 } { prev = $0 } END { exit bad }' \
  || fail "a Read Current without a Read Temperature before it"

# Stop the board; the program keeps trying; start it again and it reconnects by itself.
kill -TERM "$sim1"
wait "$sim1" 2>/dev/null || true
[ ! -e "/tmp/hbridge-$(id -u)/adapters/H-Bridge" ] || fail "the simulator left its adapter folder behind"
sleep 1
kill -0 "$hb" || fail "hbridge ended when the board went away"

"$sim" --log "$work/sim2.log" </dev/null >"$work/sim2.out" 2>&1 &
pids+=($!)
wait_for "$work/sim2.log" ' 01 06 00 00 00$' 60
check_connection "$work/sim2.log"
wait_for "$work/sim2.log" ' 01 0D 00 00 00$' 60
kill -0 "$hb" || fail "hbridge ended"
echo "PASS: connect, handshake, profiles, polling and reconnect"
