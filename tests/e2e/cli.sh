#!/usr/bin/env bash
# hbridge-cli against the board simulator: info as JSON, a monitor run to CSV whose
# values match the simulator's model, send with its replies, the safety stop of a
# motor that send started (also after SIGTERM), and exit code 2 without an adapter.
# Waits have generous bounds; no upper bound on time is asserted.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d /tmp/hbridge-cli-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*; do echo "== $f"; head -30 "$f"; done; exit 1; }

"$sim" --log "$work/sim.log" </dev/null >"$work/sim.out" 2>&1 &
pids+=($!)
simpid=$!
for _ in $(seq 50); do [ -e "/tmp/hbridge-$(id -u)/adapters/H-Bridge/tty" ] && break; sleep 0.1; done

# info --json: one JSON object with the simulator's boards.
"$cli" info --json >"$work/info.json" || fail "info exited $?"
python3 - "$work/info.json" <<'PY' || fail "info --json"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["project_number"] == 7, d
assert d["board_type"] == "Torq71A" and d["daughter_board"] == "Kestro" and d["power_stage"] == "Torq74", d
assert 11.5 < d["battery_V"] < 12.5 and 15 < d["temperature_C"] < 35, d
PY
# info and monitor only ask: no Stop Offline went to the board.
! grep -q ' 01 10 03 00 00$' "$work/sim.log" || fail "info sent Stop Offline"

# monitor --duration 2 --csv: a header, then rows that match the model (12 V, 25 °C, no current).
"$cli" monitor --duration 2 --csv "$work/run.csv" || fail "monitor exited $?"
python3 - "$work/run.csv" <<'PY' || fail "monitor --csv"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
kinds = {r["reading"] for r in rows}
assert {"battery_V", "temperature_C", "current_A", "predriver_flags"} <= kinds, kinds
for r in rows:
    v = r["value"]
    if r["reading"] == "battery_V": assert 11.5 < float(v) < 12.5, r
    if r["reading"] == "temperature_C": assert 15 < float(v) < 35, r
    if r["reading"] == "current_A": assert abs(float(v)) < 0.05, r
times = [int(r["time_ms"]) for r in rows]
assert times == sorted(times) and len(rows) >= 10, len(rows)
PY
! grep -q ' 01 10 03 00 00$' "$work/sim.log" || fail "monitor sent Stop Offline"

# send: the reply is printed with the log's name for it.
"$cli" send 01 0C 00 00 00 --wait 300 >"$work/send.out" || fail "send exited $?"
grep -q '^ 01 0C .. .. 00  ->  VBat$' "$work/send.out" || fail "send printed no VBat reply"

# A motor started by send is stopped before the adapter closes, also after SIGTERM.
"$cli" send 01 01 03 00 01 --wait 200 >/dev/null || fail "send start exited $?"
tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "the motor was left running"
"$cli" send 01 01 03 00 01 --wait 30000 >/dev/null &
clipid=$!
for _ in $(seq 100); do [ "$(tail -1 "$work/sim.log" | cut -d' ' -f2-)" = "01 01 03 00 01" ] && break; sleep 0.1; done
kill -TERM "$clipid"
status=0
wait "$clipid" || status=$?
[ "$status" = 143 ] || fail "SIGTERM ended send with $status, not 143"
tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "SIGTERM left the motor running"

# Usage errors and a missing adapter have their own exit codes.
status=0; "$cli" frobnicate 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "a usage error exited $status"
kill -TERM "$simpid"; wait "$simpid" 2>/dev/null || true
status=0; "$cli" info 2>"$work/noadapter.err" || status=$?
[ "$status" = 2 ] || fail "no adapter exited $status"
grep -q 'no adapter "H-Bridge" found' "$work/noadapter.err" || fail "no reason given"
echo "PASS: hbridge-cli info, monitor, send, safety stop and exit codes"
