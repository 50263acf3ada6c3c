# Sourced by the end-to-end scripts of hbridge-cli after scratch.sh: starts the
# simulator with its console on a FIFO (file descriptor 3) and its log in
# $work/sim.log, and gives the helpers that read them.
# The simulator logs what it reads a moment after a command has ended: wait until
# its log has been still for 300 ms before looking at it.
settle() {
  local n=-1 m
  while m=$(wc -l <"$work/sim.log"); [ "$m" != "$n" ]; do n=$m; sleep 0.3; done
}
# Commands typed on the simulator's console, waited for until the simulator has
# taken them (it repeats each command on its standard error), however busy the
# machine. Several commands go in one write, so the simulator takes them together.
console() {
  local n last=${!#}
  n=$(grep -cxF "hbridge-sim: $last" "$work/sim.out" || true)
  printf '%s\n' "$@" >&3
  for _ in $(seq 200); do [ "$(grep -cxF "hbridge-sim: $last" "$work/sim.out")" -gt "$n" ] && return; sleep 0.05; done
  fail "the simulator did not take \"$last\""
}
# What a run records while it runs: the new file beside its target, which
# replaces the target when the run ends.
recording() { cat "$work"/.hbridge-save-* 2>/dev/null || true; }
fail() {
  echo "FAIL: $*"
  for f in "$work"/*; do [ -f "$f" ] && { echo "== $f"; head -30 "$f"; }; done
  exit 1
}

# The simulator's console is a FIFO this script writes commands into.
mkfifo "$work/console"
"$sim" --log "$work/sim.log" <"$work/console" >"$work/sim.out" 2>&1 &
pids+=($!)
simpid=$!
exec 3>"$work/console"
for _ in $(seq 100); do [ -e "/tmp/hbridge-$(id -u)/adapters/H-Bridge/tty" ] && break; sleep 0.1; done

