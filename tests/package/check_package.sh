#!/usr/bin/env bash
# Builds the Debian packages from a build tree and checks the file list of
# hbridge, its dependencies, the desktop entry, the udev rule, the AppStream
# metadata; that python3-hbridge holds the Python module, depends on this very
# hbridge, and imports from the installed tree; and, when lintian is installed,
# that lintian finds no error or warning in either.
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

! grep -q dist-packages <<<"$files" || fail "the Python module is in hbridge, not in python3-hbridge"

# python3-hbridge: the module for the system's python3, tied to this hbridge.
pydeb=$(ls "$work"/python3-hbridge_*_all.deb) || fail "no python3-hbridge package built"
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$pydeb" Version)" = "$version" ] || fail "python3-hbridge: version differs from hbridge's"
[ "$(dpkg-deb -f "$pydeb" Architecture)" = all ] || fail "python3-hbridge: not for every architecture"
pydepends=$(dpkg-deb -f "$pydeb" Depends)
grep -qE '(^|, )python3(,|$)' <<<"$pydepends" || fail "python3-hbridge: no dependency on python3 ($pydepends)"
grep -qF "hbridge (= $version)" <<<"$pydepends" || fail "python3-hbridge: no dependency on hbridge $version ($pydepends)"
pyfiles=$(dpkg-deb -c "$pydeb" | awk '{print $6}')
for f in ./usr/lib/python3/dist-packages/hbridge/__init__.py ./usr/share/doc/python3-hbridge/copyright \
         ./usr/share/doc/python3-hbridge/changelog.gz; do
  grep -qx -- "$f" <<<"$pyfiles" || fail "$f missing from python3-hbridge"
done
! grep -qE '__pycache__|\.pyc$' <<<"$pyfiles" || fail "python3-hbridge ships compiled files"
dpkg-deb -x "$pydeb" "$work/pyroot"
head -1 "$work/pyroot/usr/share/doc/python3-hbridge/copyright" | grep -q '^Format: ' || fail "python3-hbridge: copyright"
# import hbridge works from the installed tree alone (not from the source tree).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
(cd / && PYTHONPATH="$work/pyroot/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, hbridge
assert hbridge.__file__.startswith(sys.argv[1]), hbridge.__file__
for name in ("Board", "Reading", "CommandError", "WaitTimeout", "AdapterNotFound", "BoardNotAnswering",
             "FaultSeen", "AdapterLost", "SessionEnded"):
    assert hasattr(hbridge, name), name
' "$work/pyroot/") || fail "import hbridge from the installed python3-hbridge"

if command -v lintian >/dev/null; then
  # The maintainer address is a placeholder until the project has one of its own:
  # bogus-mail-host is the one tag tolerated.
  for d in "$deb" "$pydeb"; do
    report=$(lintian --tag-display-limit 0 "$d" 2>/dev/null | grep -E '^(E|W): ' |
             grep -v -E ': bogus-mail-host(-in-debian-changelog)? ' || true)
    [ -z "$report" ] || fail "lintian: $report"
  done
fi
echo "PASS: packages $(basename "$deb") $(basename "$pydeb")"
