#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks its file list, its
# dependencies, the desktop entry, the udev rule, the AppStream metadata and,
# when lintian is installed, that lintian finds no error or warning.
# Usage: check_package.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/hbridge_*_amd64.deb) || fail "no package built"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/hbridge ./usr/bin/hbridge-sim ./usr/bin/hbridge-cli ./usr/share/applications/hbridge.desktop \
         ./usr/share/icons/hicolor/scalable/apps/hbridge.svg ./usr/share/icons/hicolor/48x48/apps/hbridge.png \
         ./usr/share/icons/hicolor/256x256/apps/hbridge.png ./usr/lib/udev/rules.d/60-hbridge.rules \
         ./usr/share/doc/hbridge/README.md ./usr/share/doc/hbridge/copyright ./usr/share/doc/hbridge/changelog.gz \
         ./usr/share/man/man1/hbridge.1.gz ./usr/share/man/man1/hbridge-sim.1.gz ./usr/share/man/man1/hbridge-cli.1.gz \
         ./usr/share/metainfo/io.github.hbridge.metainfo.xml; do
  grep -qx -- "$f" <<<"$files" || fail "$f missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6charts6 libqt6serialport6; do
  grep -q "$lib" <<<"$depends" || fail "no dependency on $lib ($depends)"
done
grep -q 'fonts-liberation2' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "no Recommends: fonts-liberation2"
grep -q 'hbridge-cli' <<<"$(dpkg-deb -f "$deb" Description)" || fail "the description does not name hbridge-cli"
desktop-file-validate "$src/packaging/hbridge.desktop" || fail "desktop entry"
# Every rule line is a comma-separated list of KEY{attr}=="value" / KEY="value" items.
item='[A-Z_]+(\{[A-Za-z0-9_]+\})?(==|!=|=|\+=|:=)"[^"]*"'
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  [[ "$line" =~ ^$item(,\ *$item)*$ ]] || fail "udev rule line not valid: $line"
done < "$src/packaging/60-hbridge.rules"
rules=$(grep -v '^#' "$src/packaging/60-hbridge.rules")
grep -q 'TAG+="uaccess"' <<<"$rules" || fail "udev rule: no uaccess for the seated user"
! grep -q 'GROUP=' <<<"$rules" || fail "udev rule: the port must keep the distribution's group"
grep -q 'SYMLINK+="hbridge-\$env{ID_SERIAL_SHORT}"' <<<"$rules" || fail "udev rule: no link per board"

dpkg-deb -x "$deb" "$work/root"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.hbridge.metainfo.xml" >/dev/null ||
    fail "AppStream metadata does not validate"
fi
# The copyright file is machine-readable and names the licence.
head -1 "$work/root/usr/share/doc/hbridge/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright file is not machine-readable"
grep -q '^License: GPL-3.0-or-later' "$work/root/usr/share/doc/hbridge/copyright" || fail "copyright: licence"
zcat "$work/root/usr/share/man/man1/hbridge-sim.1.gz" | grep -qF 'eeprom\-size' || fail "hbridge-sim.1: options"
zcat "$work/root/usr/share/man/man1/hbridge-sim.1.gz" | grep -qF 'kestro\-status' || fail "hbridge-sim.1: commands"
zcat "$work/root/usr/share/man/man1/hbridge.1.gz" | sed -n '/^\.SH SEE ALSO/,$p' | grep -qF 'hbridge-cli' ||
  fail "hbridge.1: SEE ALSO does not name hbridge-cli(1)"

if command -v lintian >/dev/null; then
  # The maintainer address is a placeholder until the project has one of its own:
  # bogus-mail-host is the one tag tolerated.
  report=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^(E|W): ' |
           grep -v -E ': bogus-mail-host(-in-debian-changelog)? ' || true)
  [ -z "$report" ] || fail "lintian: $report"
fi
echo "PASS: package $(basename "$deb")"
