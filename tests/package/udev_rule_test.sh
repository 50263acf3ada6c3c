#!/usr/bin/env bash
# The package's udev rule as udev itself applies it, to devices laid out in a
# fake sysfs tree (mounted over /sys in a private mount namespace, with the rule
# as the only local rule): the board's port keeps the distribution's group and
# gains the seat tag and its links; other ports and USB devices are left alone.
# Usage: udev_rule_test.sh RULE-FILE     (skips, exit 77, without udevadm or namespaces)
set -euo pipefail
rule=$(realpath "$1")
command -v udevadm >/dev/null || { echo "SKIP: no udevadm"; exit 77; }
if [ "${HBRIDGE_UDEV_NS:-}" != 1 ]; then
  unshare_args=(-m)
  [ "$(id -u)" -eq 0 ] || unshare_args=(-r -m)
  HBRIDGE_UDEV_NS=1 exec unshare "${unshare_args[@]}" "$0" "$@" || { echo "SKIP: no mount namespace"; exit 77; }
fi
fail() { echo "FAIL: $*"; exit 1; }
export SYSTEMD_DEVICE_VERIFY_SYSFS=0  # udev may read a tree that is not the kernel's sysfs
mount -t tmpfs tmpfs /sys || { echo "SKIP: cannot mount over /sys"; exit 77; }
rules=$(mktemp -d)
cp "$rule" "$rules/60-hbridge.rules"
mount --bind "$rules" /etc/udev/rules.d
mount -t tmpfs tmpfs /run   # udevadm test keeps its database here

mkdir -p /sys/bus/usb /sys/bus/usb-serial /sys/class/tty /sys/class/tty_virtual
# usb_device VENDOR PRODUCT-STRING SERIAL BUSNUM: a USB device with an interface
# and a serial port ttyUSB<BUSNUM>; prints the port's sysfs path.
usb_device() {
  local vendor=$1 product=$2 serial=$3 n=$4
  local dev=/sys/devices/pci0000:00/0000:00:14.0/usb$n/$n-1
  local port=$dev/$n-1:1.0/ttyUSB$n tty=$dev/$n-1:1.0/ttyUSB$n/tty/ttyUSB$n
  mkdir -p "$tty"
  printf 'MAJOR=189\nMINOR=%d\nDEVNAME=bus/usb/00%d/002\nDEVTYPE=usb_device\nDRIVER=usb\nPRODUCT=%s/6001/600\nTYPE=0/0/0\nBUSNUM=00%d\nDEVNUM=002\n' \
    "$n" "$n" "$vendor" "$n" > "$dev/uevent"
  ln -s /sys/bus/usb "$dev/subsystem"
  echo "$vendor" > "$dev/idVendor"; echo 6001 > "$dev/idProduct"; echo 0600 > "$dev/bcdDevice"
  echo FTDI > "$dev/manufacturer"; echo "$product" > "$dev/product"; echo "$serial" > "$dev/serial"
  echo 00 > "$dev/bDeviceClass"; echo 00 > "$dev/bDeviceSubClass"; echo 00 > "$dev/bDeviceProtocol"
  echo "$n" > "$dev/busnum"; echo 2 > "$dev/devnum"; echo 1 > "$dev/bNumInterfaces"
  printf 'DEVTYPE=usb_interface\nDRIVER=ftdi_sio\nPRODUCT=%s/6001/600\nTYPE=0/0/0\nINTERFACE=255/255/255\n' "$vendor" > "$dev/$n-1:1.0/uevent"
  ln -s /sys/bus/usb "$dev/$n-1:1.0/subsystem"
  echo 00 > "$dev/$n-1:1.0/bInterfaceNumber"; echo ff > "$dev/$n-1:1.0/bInterfaceClass"
  echo ff > "$dev/$n-1:1.0/bInterfaceSubClass"; echo ff > "$dev/$n-1:1.0/bInterfaceProtocol"
  printf 'DRIVER=ftdi_sio\n' > "$port/uevent"
  ln -s /sys/bus/usb-serial "$port/subsystem"
  printf 'MAJOR=188\nMINOR=%d\nDEVNAME=ttyUSB%d\n' "$n" "$n" > "$tty/uevent"
  echo "188:$n" > "$tty/dev"
  ln -s /sys/class/tty "$tty/subsystem"
  ln -s "$tty" "/sys/class/tty/ttyUSB$n"
  echo "$tty"
}
# What udev decides for a device: its properties (TAGS, DEVLINKS, ...) and the
# groups its rules assign in turn ("GROUP <gid>" lines, the last one wins), one a line.
verdict() {
  udevadm test --action=add "$1" 2>&1 | grep -E '^[A-Z_.]+=|:[0-9]+ GROUP [0-9]+$' | sed 's/^.*:[0-9]* GROUP /GROUP /'
}

board=$(usb_device 0403 H-Bridge A1B2C3 1)
other=$(usb_device 0403 "FT232R USB UART" Z9 2)
alien=$(usb_device 1a86 H-Bridge Q7 3)
spaced=$(usb_device 0403 "H-Bridge " S4 4)

dialout=$(getent group dialout | cut -d: -f3)
out=$(verdict "$board")
grep -qx 'TAGS=.*:uaccess:.*' <<<"$out" || fail "board port: no seat tag"$'\n'"$out"
grep -qx 'DEVLINKS=.*/dev/hbridge-A1B2C3\b.*' <<<"$out" || fail "board port: no link by serial"$'\n'"$out"
grep -qx 'DEVLINKS=.*/dev/hbridge\( .*\)\?' <<<"$out" || fail "board port: no /dev/hbridge"$'\n'"$out"
[ "$(grep '^GROUP ' <<<"$out" | tail -1)" = "GROUP $dialout" ] || fail "board port: not left in group dialout"$'\n'"$out"
for dev in "$other" "$alien" "$spaced"; do
  out=$(verdict "$dev")
  ! grep -q '/dev/hbridge' <<<"$out" || fail "$(basename "$dev") taken for the board"$'\n'"$out"
  ! grep -qx 'TAGS=.*:uaccess:.*' <<<"$out" || fail "$(basename "$dev") tagged for the seat"$'\n'"$out"
done
usb=$(dirname "$(dirname "$(dirname "$(dirname "$board")")")")
grep -qx 'TAGS=.*:uaccess:.*' <<<"$(verdict "$usb")" || fail "board's USB device: no seat tag"$'\n'"$(verdict "$usb")"
! grep -qx 'TAGS=.*:uaccess:.*' <<<"$(verdict "$(dirname "$(dirname "$(dirname "$(dirname "$alien")")")")")" ||
  fail "another vendor's USB device tagged for the seat"
echo "PASS: udev rule"
