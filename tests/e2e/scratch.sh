# Sourced by the end-to-end scripts: a scratch folder in $work, and the background
# processes listed in $pids, which are stopped and waited for when the script ends.
work=$(mktemp -d /tmp/hbridge-e2e-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
