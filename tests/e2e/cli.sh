#!/usr/bin/env bash
# hbridge-cli against the board simulator: info as JSON, a monitor run to CSV whose
# values match the simulator's model, send with its replies, the safety stop of a
# motor that send or play started (also after SIGTERM), play at the window's pace
# with its progress line, download and the offline commands, the registers,
# --fail-on-fault, and the exit codes.
# Waits have generous bounds; no upper bound on time is asserted.
set -euo pipefail
cli=$1
sim=$2
source "$(dirname "$0")/scratch.sh"
source "$(dirname "$0")/sim_console.sh"

# info --json: one JSON object with the simulator's boards.
"$cli" info --json >"$work/info.json" || fail "info exited $?"
python3 - "$work/info.json" <<'PY' || fail "info --json"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["project_number"] == 7, d
assert d["board_type"] == "Torq71A" and d["daughter_board"] == "Kestro" and d["power_stage"] == "Torq74", d
assert 11.5 < d["battery_V"] < 12.5 and 15 < d["temperature_C"] < 35, d
PY
# Output that cannot be written is a file error, not success.
status=0; "$cli" info >/dev/full 2>"$work/full.err" || status=$?
[ "$status" = 5 ] || fail "info to a full device exited $status"
grep -q 'cannot write standard output' "$work/full.err" || fail "no reason given for 5"
# info and monitor only ask: no Stop Offline went to the board.
settle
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
settle
! grep -q ' 01 10 03 00 00$' "$work/sim.log" || fail "monitor sent Stop Offline"

# send: the reply is printed with the log's name for it.
"$cli" send 01 0C 00 00 00 --wait 300 >"$work/send.out" || fail "send exited $?"
grep -q '^ 01 0C .. .. 00  ->  VBat$' "$work/send.out" || fail "send printed no VBat reply"

# --kfactor and --rsense hold for every current row, the first ones too (the board
# type's answer, which brings its own factors, arrives among them). Ten times the
# board's ratio gives ten times its current (about 1.2 A at 40 %).
"$cli" send 01 01 02 00 28 01 01 03 00 01 --keep-running --wait 700 >/dev/null || fail "send for the factors exited $?"
"$cli" monitor --duration 1.5 --csv "$work/factors.csv" --kfactor 7900 --rsense 1000 || fail "monitor with factors exited $?"
"$cli" send 01 01 03 00 00 --wait 100 >/dev/null || fail "the stop after the factors exited $?"
python3 - "$work/factors.csv" <<'PY' || fail "--kfactor/--rsense not applied to every row"
import csv, sys
amps = [float(r["value"]) for r in csv.DictReader(open(sys.argv[1])) if r["reading"] == "current_A"]
assert len(amps) >= 3 and min(amps) > 4, amps
PY

# A motor started by send is stopped before the adapter closes, also after a signal.
"$cli" send 01 01 03 00 01 --wait 200 >/dev/null || fail "send start exited $?"
settle
tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "the motor was left running"
# A signal once the motor has started: 128 + its number, as the shell reports it,
# and the stop is the last frame. The arguments are the signal and a hbridge-cli
# command line that starts the motor and keeps running.
signal_stops_motor() {
  local sig=$1 status=0 before
  shift
  settle
  before=$(wc -l <"$work/sim.log")
  # A run started from a hung-up-proof parent (nohup) inherits an ignored hang-up,
  # which the tool rightly keeps: start it with the hang-up's default.
  env --default-signal=HUP "$cli" "$@" >/dev/null 2>&1 &
  clipid=$!
  for _ in $(seq 100); do tail -n +"$((before + 1))" "$work/sim.log" | grep -q ' 01 01 03 00 01$' && break; sleep 0.1; done
  kill "-$sig" "$clipid"
  wait "$clipid" || status=$?
  [ "$status" = "$((128 + $(kill -l "$sig")))" ] || fail "SIG$sig ended $1 with $status"
  settle
  tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "SIG$sig left the motor that $1 started running"
}
# Every signal that ends a process by default and can be caught: a closed terminal
# (HUP), Ctrl-C, Ctrl-\\, kill, the user's own signals and a timer.
for sig in HUP INT QUIT TERM USR1 USR2 ALRM; do
  signal_stops_motor "$sig" send 01 01 03 00 01 --wait 30000
done
# The file-size limit's own signal, sent from outside, ends the run the same way.
signal_stops_motor XFSZ send 01 01 03 00 01 --wait 30000
# Under nohup a hang-up is ignored, as nohup asks: the run goes on to its end.
settle
before=$(wc -l <"$work/sim.log")
nohup "$cli" send 01 01 03 00 01 --wait 1500 >/dev/null 2>&1 &
clipid=$!
for _ in $(seq 100); do tail -n +"$((before + 1))" "$work/sim.log" | grep -q ' 01 01 03 00 01$' && break; sleep 0.1; done
kill -HUP "$clipid"
status=0; wait "$clipid" || status=$?
[ "$status" = 0 ] || fail "a hang-up under nohup ended send with $status"

# play: the window's frames in order, one row per 200 ms, the delay on top of its
# tick (gaps checked as lower bounds only), and the motor stopped at the end.
printf '%s\r\n' '0x01,0x01,0x02,0x00,0x28,"  ->  PWM duty 40 %"' '0x01,0x01,0x03,0x00,0x01,"  ->  Motor Start"' \
  '0x01,0x10,0x04,0x01,0x2C,"  ->  Delay 300 ms"' '0x01,0x01,0x02,0x00,0x14,"  ->  PWM duty 20 %"' \
  '0x01,0x01,0x02,0x00,0x00,"  ->  PWM duty 0 %"' >"$work/profile.txt"
# The pace is read from the tool's own log of send times, which a busy machine
# cannot shorten (the simulator's receive times can bunch up under load).
settle
before=$(wc -l <"$work/sim.log")
HBRIDGE_SEND_LOG="$work/sent.log" "$cli" play "$work/profile.txt" --csv "$work/play.csv" 2>"$work/play.err" ||
  fail "play exited $?"
settle
tail -n +"$((before + 1))" "$work/sim.log" | grep -v -E '^[0-9]+ (01 0[BCD56]|01 02|03 40|7F 5A) ' | cut -d' ' -f2- \
  >"$work/played.log" || true
grep -v -E '^[0-9]+ (01 0[BCD56]|01 02|03 40) ' "$work/sent.log" >"$work/sent-played.log" || true
python3 - "$work/played.log" "$work/sent-played.log" <<'PY' || fail "play order or pace"
import sys
frames = open(sys.argv[1]).read().splitlines()
rows = [l.split(None, 6) for l in open(sys.argv[2]).read().splitlines()]
assert [" ".join(r[1:6]) for r in rows] == frames, (rows, frames)
# Opening the file empties the board's offline buffer, as in the window.
want = ["01 10 01 00 00", "01 01 02 00 28", "01 01 03 00 01", "01 01 02 00 14", "01 01 02 00 00", "01 01 03 00 00"]
assert frames == want, frames
t = [int(r[0]) for r in rows]
gaps = [b - a for a, b in zip(t, t[1:])]
assert gaps[1] >= 190, gaps          # one row per tick
assert gaps[2] >= 490, gaps          # the delay row's tick and its 300 ms
assert gaps[3] >= 190, gaps
PY
grep -q '^[0-9]*,battery_V,' "$work/play.csv" || fail "play recorded no readings"

# A hang-up or SIGTERM during play: the motor the profile started is stopped.
printf '%s\r\n' '0x01,0x01,0x03,0x00,0x01,"  ->  Motor Start"' '0x01,0x10,0x04,0xEA,0x60,"  ->  Delay 60000 ms"' \
  >"$work/long.txt"
signal_stops_motor HUP play "$work/long.txt"
signal_stops_motor TERM play "$work/long.txt" --csv "$work/long.csv"

# A progress line goes to standard error when it is a terminal, and rows that
# cannot be read are reported.
printf '%s\r\n' '0x01,0x01,0x02,0x00,0x28,"a"' '0x01,0x01' '0x01,0x01,0x02,0x00,0x14,"b"' >"$work/short.txt"
python3 - "$cli" "$work/short.txt" <<'PY' || fail "play's progress line"
import os, pty, subprocess, sys
master, slave = pty.openpty()
p = subprocess.run([sys.argv[1], "play", sys.argv[2], "--lenient"], stderr=slave, stdout=subprocess.DEVNULL)
os.close(slave)
text = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    text += chunk
text = text.decode()
assert p.returncode == 0, (p.returncode, text)
assert "row 2 skipped: a byte cell cannot be read" in text, text
assert "row 3 of 3" in text, text
PY

# download and the offline commands: the buffer emptied, the rows with bit 7 set
# (the unreadable row left out), then play, stop and clear.
settle
before=$(wc -l <"$work/sim.log")
"$cli" download "$work/short.txt" --lenient 2>"$work/download.err" || fail "download exited $?"
grep -q 'row 2 skipped' "$work/download.err" || fail "download did not report the unreadable row"
"$cli" offline play --repeat 300 || fail "offline play exited $?"
"$cli" offline stop || fail "offline stop exited $?"
"$cli" offline clear || fail "offline clear exited $?"
settle
tail -n +"$((before + 1))" "$work/sim.log" | grep -E '^[0-9]+ (81|01 10) ' | cut -d' ' -f2- >"$work/offline.log"
printf '%s\n' "01 10 01 00 00" "81 01 02 00 28" "81 01 02 00 14" "01 10 02 01 2C" "01 10 03 00 00" "01 10 01 00 00" |
  diff - "$work/offline.log" >&2 || fail "download and offline frames"

# registers: --set writes through the window's frames, and the read-back shows the bits by name.
"$cli" registers --set 2=0x78 1=0x04 >"$work/registers.out" || fail "registers exited $?"
settle
grep -q ' 03 02 78 00 00$' "$work/sim.log" || fail "registers --set sent no register write"
grep -q '^Reg 2 \[ 0x78 \]$' "$work/registers.out" || fail "registers did not read Reg 2 back"
grep -q '^  D3 FW  *1$' "$work/registers.out" || fail "registers shows no FW bit"
grep -q '^Global status \[ 0x.. \]$' "$work/registers.out" || fail "registers shows no global status"
status=0; "$cli" registers --set 1=0x80 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "a bit the window never sets was accepted ($status)"
console "daughter pivon"
status=0; "$cli" registers 2>"$work/nokestro.err" || status=$?
[ "$status" = 7 ] || fail "registers without a Kestro pre-driver exited $status"
grep -q 'no Kestro pre-driver (daughter board: Pivon)' "$work/nokestro.err" || fail "no reason given for 7"
# Without a Kestro pre-driver, monitor does not poll its status.
settle
before=$(wc -l <"$work/sim.log")
"$cli" monitor --duration 1 >/dev/null || fail "monitor on a Pivon board exited $?"
settle
tail -n +"$((before + 1))" "$work/sim.log" | grep -q ' 01 0C 00 00 00$' || fail "monitor on a Pivon board polled nothing"
! tail -n +"$((before + 1))" "$work/sim.log" | grep -q ' 03 40 ' || fail "monitor polled a pre-driver the board has not got"
console "daughter kestro"

# --fail-on-fault: a fault injected on the console ends the run with 4, and the row
# that showed it is the file's last. Arguments: a name, the console command that
# injects the fault, the last row's pattern, the console command that clears it.
fault_ends_monitor() {
  local csv="$work/$1.csv" status=0
  "$cli" monitor --duration 60 --csv "$csv" --fail-on-fault 2>"$work/fault.err" &
  clipid=$!
  for _ in $(seq 100); do recording | grep -q 'battery_V' && break; sleep 0.1; done
  console "$2"
  wait "$clipid" || status=$?
  [ "$status" = 4 ] || fail "--fail-on-fault on $1 exited $status"
  tail -1 "$csv" | grep -q "$3" || fail "the row that showed $1 is not the last"
  console "$4"
}
fault_ends_monitor bridge-fault "fault a ot" ',over_temp_A,1$' "fault clear"
grep -q 'a fault was seen: Over Temp. (Short to GND) on HB_A' "$work/fault.err" || fail "the bridge fault was not named"
# A lit pre-driver flag (here a thermal warning) ends it too.
fault_ends_monitor predriver-flag "kestro-status 08 00" ',thermal_warning,1$' "kestro-status 00 00"
grep -q 'a fault was seen: Thermal Warning' "$work/fault.err" || fail "the pre-driver flag was not named"

# Ctrl-C ends monitor with 130 and a file whose rows are all whole.
"$cli" monitor --duration 60 --csv "$work/int.csv" &
clipid=$!
for _ in $(seq 100); do [ "$(recording | grep -c ',current_A,')" -ge 2 ] && break; sleep 0.1; done
kill -INT "$clipid"
status=0
wait "$clipid" || status=$?
[ "$status" = 130 ] || fail "Ctrl-C ended monitor with $status, not 130"
[ -z "$(tail -c 1 "$work/int.csv")" ] || fail "Ctrl-C left a cut row"
grep -vqE '^[0-9]+,[a-z_CVA]+,-?[0-9.]+$' <(tail -n +3 "$work/int.csv") && fail "a malformed row after Ctrl-C"

# A board that does not answer the board test: 3, after the retries asked for.
console "silent on"
status=0; "$cli" info --retries 1 2>"$work/silent.err" || status=$?
[ "$status" = 3 ] || fail "a silent board exited $status"
grep -q 'did not answer the board test; trying again (1 of 1)' "$work/silent.err" || fail "no word of the retry"
tail -1 "$work/silent.err" | grep -q 'did not answer the board test$' || fail "no reason given for 3"
# A board that answers only a later board test (as a busy machine can make it
# seem): the retry finds it, and says so.
settle
before=$(wc -l <"$work/sim.log")
"$cli" info --retries 5 >/dev/null 2>"$work/retry.err" &
clipid=$!
for _ in $(seq 100); do tail -n +"$((before + 1))" "$work/sim.log" | grep -q ' 7F 5A 55 AA 01$' && break; sleep 0.1; done
console "silent off"
status=0; wait "$clipid" || status=$?
[ "$status" = 0 ] || fail "info after a missed board test exited $status"
grep -q 'trying again (1 of 5)' "$work/retry.err" || fail "no word that a retry was needed"
sleep 0.3

# --csv never destroys or follows what it should not. Each of these is refused
# with 5 before the adapter is opened: not a frame reaches the board.
printf 'old\n' >"$work/kept.csv"
ln "$work/kept.csv" "$work/other-name.csv"
mkfifo "$work/fifo.csv"
mkdir "$work/folder.csv"
cp "$work/profile.txt" "$work/profile.copy"
settle
before=$(wc -l <"$work/sim.log")
refused() {
  local why=$1 status=0
  shift
  timeout 20 "$cli" "$@" 2>"$work/refused.err" || status=$?
  [ "$status" = 5 ] || fail "$* exited $status, not 5"
  grep -q "$why" "$work/refused.err" || fail "$* gave no reason: $(cat "$work/refused.err")"
}
refused 'It has more than one name' monitor --duration 1 --csv "$work/kept.csv"
refused 'It is not a regular file.' monitor --duration 1 --csv "$work/fifo.csv"
refused 'It is not a regular file.' monitor --duration 1 --csv /dev/null
refused 'It is a folder, not a file.' monitor --duration 1 --csv "$work/folder.csv"
refused 'It is the profile being played.' play "$work/profile.txt" --csv "$work/profile.txt"
refused 'No such file or directory.' play "$work/profile.txt" --csv "$work/absent/x.csv"
refused 'No such file or directory.' play "$work/absent.txt"
refused 'No such file or directory.' download "$work/absent.txt"
sleep 0.3
settle
[ "$(wc -l <"$work/sim.log")" = "$before" ] || fail "a refused command sent frames"
[ "$(cat "$work/kept.csv")" = old ] || fail "a hard link's other name was written"
cmp -s "$work/profile.txt" "$work/profile.copy" || fail "the profile being played was written"
# A symbolic link is followed: the file it leads to is replaced, the link kept.
ln -s kept-target.csv "$work/link.csv"
"$cli" monitor --duration 1 --csv "$work/link.csv" || fail "monitor into a link exited $?"
[ -L "$work/link.csv" ] && grep -q ',battery_V,' "$work/kept-target.csv" || fail "the link was not followed and kept"
# --csv - is standard output.
"$cli" monitor --duration 1 --csv - | grep -q ',battery_V,' || fail "--csv - wrote nothing to standard output"
# A full disk (a real, small one) keeps the old file whole and ends with 5.
if [ "$(id -u)" = 0 ] && mkdir "$work/small" && mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
  printf 'old rows\n' >"$work/small/run.csv"
  head -c 100000 /dev/zero >"$work/small/filler" 2>/dev/null || true
  status=0; "$cli" monitor --duration 30 --csv "$work/small/run.csv" 2>"$work/full-disk.err" || status=$?
  left=$(ls -A "$work/small" | tr '\n' ' ')
  kept=$(cat "$work/small/run.csv")
  umount "$work/small"
  [ "$status" = 5 ] || fail "monitor onto a full disk exited $status"
  grep -q 'No space left on device. The file was left as it was.' "$work/full-disk.err" || fail "no reason for the full disk"
  [ "$kept" = "old rows" ] || fail "a full disk damaged the old file"
  [ "$left" = "filler run.csv " ] || fail "a full disk left $left"
fi
# A file-size limit is a file error with its reason, not a silent death; a motor
# that play started is still stopped.
status=0; (ulimit -f 1; exec "$cli" monitor --duration 30 --csv "$work/limited.csv") 2>"$work/xfsz.err" || status=$?
[ "$status" = 5 ] || fail "monitor under a file-size limit exited $status"
grep -q 'File too large.' "$work/xfsz.err" || fail "no reason for the file-size limit"
status=0; (ulimit -f 1; exec "$cli" monitor --duration 30 >"$work/limited.out") 2>"$work/xfsz.err" || status=$?
[ "$status" = 5 ] || fail "monitor to standard output under a file-size limit exited $status"
grep -q 'cannot write standard output. File too large.' "$work/xfsz.err" || fail "no reason for standard output"
printf '%s\r\n' '0x01,0x01,0x03,0x00,0x01,"  ->  Motor Start"' '0x01,0x10,0x04,0xEA,0x60,"  ->  Delay 60000 ms"' \
  >"$work/start.txt"
status=0; (ulimit -f 1; exec "$cli" play "$work/start.txt" --csv "$work/limited.csv") 2>/dev/null || status=$?
[ "$status" = 5 ] || fail "play under a file-size limit exited $status"
settle
tail -1 "$work/sim.log" | grep -q ' 01 01 03 00 00$' || fail "a file-size limit left the motor running"

# Usage errors, an adapter held by another program, an adapter lost during the
# run and a missing adapter have their own exit codes.
status=0; "$cli" frobnicate 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "a usage error exited $status"
"$cli" monitor --duration 60 --csv "$work/lost.csv" 2>"$work/lost.err" &
clipid=$!
for _ in $(seq 100); do recording | grep -q ',battery_V,' && break; sleep 0.1; done
status=0; "$cli" info 2>"$work/held.err" || status=$?
[ "$status" = 2 ] || fail "an adapter held by another program exited $status"
grep -q 'in use by another program' "$work/held.err" || fail "no word that the adapter is held"
kill -KILL "$simpid"; wait "$simpid" 2>/dev/null || true
status=0
wait "$clipid" || status=$?
[ "$status" = 6 ] || fail "the adapter lost during monitor exited $status"
grep -q 'the adapter was lost' "$work/lost.err" || fail "no word that the adapter was lost"
grep -q ',battery_V,' "$work/lost.csv" || fail "the rows taken before the adapter was lost were not kept"
status=0; "$cli" info 2>"$work/noadapter.err" || status=$?
[ "$status" = 2 ] || fail "no adapter exited $status"
grep -q 'no adapter "H-Bridge" found' "$work/noadapter.err" || fail "no reason given"

# Another firmware project is warned about, and info goes on.
"$sim" --project 5 </dev/null >"$work/sim5.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do "$cli" info >"$work/info5.out" 2>"$work/info5.err" && break; sleep 0.2; done
grep -q 'project number 5, not 7' "$work/info5.err" || fail "no warning about project 5"
grep -q '^Project number: *5$' "$work/info5.out" || fail "info did not go on after the warning"
echo "PASS: hbridge-cli info, monitor, send, play, download, offline, registers, safety stop and exit codes"
