#!/usr/bin/env bash
# hbridge-cli as a program's bench, against the board simulator: a session's
# commands and answers (malformed lines too), waits on readings met and timed out,
# the safety stop at the end of input, a board that stops answering, a reset in
# the middle of a run, the three output formats read by Python's csv and json
# modules, strict and lenient profile cells, check without a board, and waiting
# for an adapter that appears later. Waits have generous bounds.
set -euo pipefail
cli=$1
sim=$2
source "$(dirname "$0")/scratch.sh"
source "$(dirname "$0")/sim_console.sh"

# A session driven from a here-document: one answer per command line, in order.
printf '%s\r\n' '0x01,0x01,0x02,0x00,0x14,"  ->  PWM duty 20 %"' '0x01,0x10,0x04,0x00,0x64,"  ->  Delay 100 ms"' \
  >"$work/ramp.txt"
"$cli" session >"$work/session.out" 2>"$work/session.err" <<EOF || fail "session exited $?"
help
duty 40
duty 0x28
frame 010C000000
freq 1000

# a comment
start
wait-until current_A > 0.5 timeout 10000
wait-until temperature_C > 500 timeout 300
frame 01 1F 00 00 00
expect-reply 01 1F timeout 5000
wait-until current_A >> 1
bogus words
record $work/session-wide.csv format wide
play $work/ramp.txt repeat 2
wait 1500
record off
EOF
python3 - "$work/session.out" <<'PY' || fail "session answers"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
answers = [l for l in lines if "ok" in l]
want = [("help", True), ("duty", True), ("duty", False), ("frame", False), ("freq", True), ("start", True),
        ("wait-until", True), ("wait-until", False), ("frame", True), ("expect-reply", True), ("wait-until", False),
        ("bogus", False), ("record", True), ("play", True), ("wait", True), ("record", True)]
assert [(a["command"], a["ok"]) for a in answers] == want, [(a["command"], a["ok"]) for a in answers]
assert lines[0]["event"] == "ready" and lines[0]["daughter_board"] == "Kestro", lines[0]
assert "wait-until" in answers[0]["commands"]
assert answers[1]["sent"] == [{"frame": "01 01 02 00 28", "text": "PWM duty 40 %"}], answers[1]
assert answers[4]["hz"] == 992, answers[4]
met = answers[6]
assert met["reading"] == "current_A" and met["value"] > 0.5, met
assert answers[7]["timeout"] is True, answers[7]
assert answers[9]["frame"] == "01 1F 00 00 07", answers[9]
readings = [l for l in lines if l.get("event") == "reading"]
kinds = {r["reading"] for r in readings}
assert {"battery_V", "current_A", "temperature_C", "predriver_flags"} <= kinds, kinds
assert all(isinstance(r["value"], (int, float)) for r in readings)
times = [r["t_ms"] for r in readings]
assert times == sorted(times), times  # taken in order, also when replies run late
assert all(isinstance(r["flags"], list) for r in readings if r["reading"] == "predriver_flags")
assert any(l.get("event") == "play-ended" for l in lines), "no play-ended event"
PY
settle
tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "the end of input left the motor running"
python3 - "$work/session-wide.csv" <<'PY' || fail "the session's wide recording"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert rows and all(r["utc"].endswith("Z") for r in rows), rows[:2]
assert any(r["current_A"] and float(r["current_A"]) > 0.1 for r in rows), rows
PY

# The three formats, read by Python's own modules with typed values.
for format in csv jsonl wide; do
  "$cli" monitor --duration 1.5 --format "$format" --csv "$work/run.$format" || fail "monitor --format $format exited $?"
done
python3 - "$work" <<'PY' || fail "the formats"
import csv, json, sys
w = sys.argv[1]
rows = list(csv.DictReader(open(w + "/run.csv")))
assert rows[0]["reading"] == "start_utc" and rows[0]["value"].endswith("Z"), rows[0]
for r in rows[1:]:
    int(r["time_ms"]); float(r["value"])
objs = [json.loads(l) for l in open(w + "/run.jsonl")]
assert objs[0]["event"] == "start"
vals = [o for o in objs if o.get("event") == "reading"]
assert vals and all(isinstance(o["value"], (int, float)) and o["utc"].endswith("Z") for o in vals), vals[:3]
wide = list(csv.DictReader(open(w + "/run.wide")))
assert set(wide[0]) >= {"time_ms", "utc", "battery_V", "current_A", "temperature_C", "bridge_faults", "predriver_flags"}
assert sum(1 for r in wide if r["battery_V"]) >= 3, wide
for r in wide:
    for k in ("battery_V", "current_A", "temperature_C"):
        if r[k]: float(r[k])
PY

# A board that stops answering ends monitor with 3 after --silence seconds (the
# silence row's time, from the tool's own clock) ...
"$cli" monitor --duration 60 --silence 1 --csv "$work/silent.csv" 2>"$work/silent.err" &
clipid=$!
for _ in $(seq 100); do recording | grep -q ',battery_V,' && break; sleep 0.1; done
console "silent on"
status=0; wait "$clipid" || status=$?
console "silent off"
[ "$status" = 3 ] || fail "a board that stopped answering ended monitor with $status"
grep -q 'the board stopped answering' "$work/silent.err" || fail "no word that the board stopped answering"
python3 - "$work/silent.csv" <<'PY' || fail "the silence was not recorded in time"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))[1:]
silence = [int(r["time_ms"]) for r in rows if r["reading"] == "silence"]
last = max(int(r["time_ms"]) for r in rows if r["reading"] not in ("silence", "start_utc"))
assert len(silence) == 1 and 1000 <= silence[0] - last <= 2000, (silence, last)
PY
# ... while a session says so and goes on.
mkfifo "$work/session-in"
"$cli" session --silence 1 <"$work/session-in" >"$work/silent-session.out" 2>/dev/null &
clipid=$!
exec 4>"$work/session-in"
for _ in $(seq 100); do grep -q '"reading"' "$work/silent-session.out" && break; sleep 0.1; done
console "silent on"
for _ in $(seq 100); do grep -q '"event":"silence"' "$work/silent-session.out" && break; sleep 0.1; done
console "silent off"
for _ in $(seq 100); do grep -q '"event":"answering"' "$work/silent-session.out" && break; sleep 0.1; done
echo "duty 10" >&4
exec 4>&-
status=0; wait "$clipid" || status=$?
[ "$status" = 0 ] || fail "a session through a silence exited $status"
grep -q '"event":"silence"' "$work/silent-session.out" || fail "the session did not say the board stopped answering"
grep -q '"ok":true,"command":"duty"' "$work/silent-session.out" || fail "the session did not go on after the silence"

# A line with a NUL byte is refused, not cut short; a command still waiting when a
# fault ends the session (--fail-on-fault) is answered first.
printf 'duty 10\nrecord a\0b.csv\n' | "$cli" session >"$work/nul.out" 2>/dev/null || fail "the NUL session exited $?"
grep -q '"ok":false,"command":"","error":"the line holds a NUL byte"' "$work/nul.out" || fail "a NUL line was taken"
[ ! -e a ] || fail "a NUL line recorded into a file"
console "kestro-status 08 00"
status=0; printf 'wait 5000\n' | "$cli" session --fail-on-fault >"$work/pending.out" 2>/dev/null || status=$?
console "kestro-status 00 00"
[ "$status" = 4 ] || fail "a fault ended the session with $status"
grep -q '"ok":false,"command":"wait","error":"the session ended: a fault was seen"' "$work/pending.out" ||
  fail "the waiting command got no answer"

# A hang-up during a session stops the motor it started: 129. Started with the
# hang-up's default, as from a terminal, also when this script runs under nohup.
mkfifo "$work/hup-in"
env --default-signal=HUP "$cli" session <"$work/hup-in" >"$work/hup.out" 2>/dev/null &
clipid=$!
exec 4>"$work/hup-in"
echo "start" >&4
for _ in $(seq 100); do grep -q '"command":"start"' "$work/hup.out" && break; sleep 0.1; done
kill -HUP "$clipid"
status=0; wait "$clipid" || status=$?
exec 4>&-
[ "$status" = 129 ] || fail "a hang-up ended the session with $status"
settle
tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "a hang-up left the session's motor running"

# A reset in the middle of a run, and the first answer after it lost (the simulator
# falls silent as it sends the notice): recorded, the port status asked for again
# until it is answered, the pre-driver poll resumes, and a flag lit later still
# ends --fail-on-fault with 4.
settle
before=$(wc -l <"$work/sim.log")
"$cli" monitor --duration 60 --fail-on-fault --csv "$work/reset.csv" 2>"$work/reset.err" &
clipid=$!
for _ in $(seq 100); do recording | grep -q ',predriver_flags,' && break; sleep 0.1; done
mark=$(wc -l <"$work/sim.log")
console "reset" "silent on"
for _ in $(seq 100); do recording | grep -q ',reset,' && break; sleep 0.1; done
for _ in $(seq 100); do tail -n +"$((mark + 1))" "$work/sim.log" | grep -q ' 01 02 05 00 00$' && break; sleep 0.1; done
mark=$(wc -l <"$work/sim.log")
console "silent off"
for _ in $(seq 100); do tail -n +"$((mark + 1))" "$work/sim.log" | grep -q ' 03 40 00 00 00$' && break; sleep 0.1; done
console "kestro-status 08 00"
status=0; wait "$clipid" || status=$?
console "kestro-status 00 00"
[ "$status" = 4 ] || fail "a flag lit after a reset ended monitor with $status"
grep -q 'the board sent a reset notice' "$work/reset.err" || fail "no word of the reset"
grep -q 'a fault was seen: Thermal Warning' "$work/reset.err" || fail "the fault after the reset was not named"
tail -1 "$work/reset.csv" | grep -q ',thermal_warning,1$' || fail "the row that showed the flag is not the last"
[ "$(tail -n +"$((before + 1))" "$work/sim.log" | grep -c ' 01 02 05 00 00$')" -ge 3 ] ||
  fail "the port status was not asked for again until the board answered"

# Typos in a profile's byte cells: refused before anything is sent, unless --lenient.
settle
before=$(wc -l <"$work/sim.log")
for cell in 0xZZ 5 0x100; do
  printf '0x01,0x01,0x02,0x00,%s,"duty"\r\n' "$cell" >"$work/typo.txt"
  status=0; "$cli" play "$work/typo.txt" 2>"$work/typo.err" || status=$?
  [ "$status" = 1 ] || fail "a profile with $cell played with $status"
  grep -q "row 1, D_LO: \"$cell\" is not 0x and one or two hexadecimal digits" "$work/typo.err" || fail "no row for $cell"
done
settle
[ "$(wc -l <"$work/sim.log")" = "$before" ] || fail "a refused profile sent frames"
printf '0x01,0x01,0x02,0x00,0x5,"duty"\r\n\r\n/0,,,,,\r\n' >"$work/typo.txt"
"$cli" play "$work/typo.txt" 2>/dev/null || fail "0x5, a blank row and an end marker were refused"
settle
tail -n +"$((before + 1))" "$work/sim.log" | grep -q ' 01 01 02 00 05$' || fail "0x5 was not sent as 5"
printf '0x01,0x01,0x02,0x00,0xZZ,"duty"\r\n' >"$work/typo.txt"
"$cli" play "$work/typo.txt" --lenient 2>/dev/null || fail "--lenient refused the profile"
# check reads a profile without a board and says what each row would send.
"$cli" check "$work/ramp.txt" >"$work/check.out" || fail "check exited $?"
grep -q '^row 1: 01 01 02 00 14  ->  PWM duty 20 %$' "$work/check.out" || fail "check row 1"
grep -q '^row 2: 01 10 04 00 64  ->  Delay 100 ms (played: a wait, nothing is sent)$' "$work/check.out" || fail "check row 2"

# An adapter that appears later is waited for.
kill "$simpid"; wait "$simpid" 2>/dev/null || true
"$cli" info --wait-adapter 30 >"$work/late.out" 2>"$work/late.err" &
clipid=$!
sleep 0.5
"$sim" </dev/null >/dev/null 2>&1 &
pids+=($!)
status=0; wait "$clipid" || status=$?
[ "$status" = 0 ] || fail "info waiting for an adapter exited $status"
grep -q 'waiting for it' "$work/late.err" || fail "no word of the wait"
echo "PASS: hbridge-cli session, watchdogs, formats, strict profiles, check and waiting for an adapter"
