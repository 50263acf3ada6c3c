#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks its file list, its
# dependencies, the desktop entry and the udev rule. Usage: check_package.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/hbridge_*_amd64.deb) || fail "no package built"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/hbridge ./usr/bin/hbridge-sim ./usr/share/applications/hbridge.desktop \
         ./usr/share/icons/hicolor/scalable/apps/hbridge.svg ./usr/share/icons/hicolor/48x48/apps/hbridge.png \
         ./usr/share/icons/hicolor/256x256/apps/hbridge.png ./usr/lib/udev/rules.d/60-hbridge.rules \
         ./usr/share/doc/hbridge/README.md; do
  grep -qx -- "$f" <<<"$files" || fail "$f missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6charts6 libqt6serialport6; do
  grep -q "$lib" <<<"$depends" || fail "no dependency on $lib ($depends)"
done
desktop-file-validate "$src/packaging/hbridge.desktop" || fail "desktop entry"
# Every rule line is a comma-separated list of KEY{attr}=="value" / KEY="value" items.
item='[A-Z_]+(\{[A-Za-z0-9_]+\})?(==|!=|=|\+=|:=)"[^"]*"'
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  [[ "$line" =~ ^$item(,\ *$item)*$ ]] || fail "udev rule line not valid: $line"
done < "$src/packaging/60-hbridge.rules"
echo "PASS: package $(basename "$deb")"
