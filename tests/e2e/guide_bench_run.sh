#!/usr/bin/env bash
# The user guide's unattended bench run, taken from the guide as written and run
# in a scratch folder whose build/ is this build: it must end well and record readings.
set -euo pipefail
guide=$1 build=$2
work=$(mktemp -d /tmp/hbridge-guide-XXXXXX)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
python3 - "$guide" >"$work/run.sh" <<'PY'
import sys
text = open(sys.argv[1]).read()
start = text.index("An unattended bench run")
block = text[start:text.index("\n## ", start)]
print("\n".join(l[4:] for l in block.splitlines() if l.startswith("    ")))
PY
grep -q 'hbridge-cli play' "$work/run.sh" || { echo "FAIL: no bench run found in the guide"; exit 1; }
cd "$work"
status=0
timeout 100 bash run.sh >out.txt 2>&1 || status=$?
cat out.txt
[ "$status" = 0 ] || { echo "FAIL: the guide's bench run exited $status"; exit 1; }
grep -q '^play ended with exit code 0$' out.txt || { echo "FAIL: play did not end well"; exit 1; }
[ "$(grep -c ',current_A,' run.csv)" -gt 10 ] || { echo "FAIL: too few readings recorded"; exit 1; }
echo "PASS: the guide's bench run"
