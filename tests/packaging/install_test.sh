#!/usr/bin/env bash
# install_test.sh PACKAGES_DIR ROOT PORT
# Installs the packages into the empty root ROOT with dpkg (maintainer scripts run on this machine
# with DPKG_ROOT=ROOT, as dpkg does for a root without a shell of its own), then, as a user with an
# empty home who never registered anything: wbu scan and tarnwell against wbusim, all three
# started through the links on the PATH; the manual page, completion, desktop entry and AppStream
# file as installed. Then removes and purges the packages and checks that nothing is left,
# registration included. Bridges on the loopback segment at PORT and PORT+1.
set -euo pipefail
packages=$1
root=$2
port=$3

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

simulator_pid=
tarnwell_pid=
cleanup() {
  [ -z "$tarnwell_pid" ] || kill "$tarnwell_pid" 2>/dev/null || true
  [ -z "$simulator_pid" ] || kill "$simulator_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/home"
touch "$root/var/lib/dpkg/status"
# The empty root has no Qt or C library packages: their dependencies are checked by lintian and
# by shlibdeps, not here, and the programs use this machine's libraries.
dpkg_in_root=(dpkg --root="$root" --force-script-chrootless --force-not-root --force-depends --log=/dev/null)

shopt -s nullglob
debs=("$packages"/*.deb)
[ ${#debs[@]} -eq 3 ] || { echo "FAIL: expected 3 packages in $packages, found ${#debs[@]}" >&2; exit 1; }
"${dpkg_in_root[@]}" -i "${debs[@]}"

program_folder=$root/usr/lib/tarnwell
machine_registry=$root/etc/tarnwell/registry.txt
check "the packages are installed" \
  test "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package} ${Status}\n' | grep -c 'install ok installed')" = 3
check "postinst registered the installed component for the machine" \
  grep -qxF "\"\"=\"$program_folder/libWbuCore.so\"" "$machine_registry"
for file in usr/bin/tarnwell usr/bin/wbu usr/bin/wbusim usr/bin/wbu-regsvr \
            usr/lib/tarnwell/Wireless_Bridge_User_Guide.pdf usr/lib/tarnwell/Qelvox.dll usr/lib/tarnwell/Language.DLL \
            usr/share/applications/org.tarnwell.Tarnwell.desktop usr/share/metainfo/org.tarnwell.Tarnwell.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/org.tarnwell.Tarnwell.svg \
            usr/share/icons/hicolor/48x48/apps/org.tarnwell.Tarnwell.png \
            usr/share/man/man1/wbu.1.gz usr/share/man/man1/tarnwell.1.gz \
            usr/share/bash-completion/completions/wbu usr/share/doc/wbu/copyright \
            usr/share/doc/wbu/examples/segment.json; do
  check "installed: /$file" test -e "$root/$file"
done
check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/org.tarnwell.Tarnwell.desktop"
check "the AppStream metadata is valid" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.tarnwell.Tarnwell.metainfo.xml"
check "man wbu shows the manual page" \
  sh -c "MANWIDTH=80 man -l '$root/usr/share/man/man1/wbu.1.gz' 2>/dev/null | grep -q '^NAME'"

# A user who never registered anything: an empty home, no registry of their own; the machine's
# registry is the installed one (a chroot would see it as /etc/tarnwell/registry.txt). Their own
# session folder keeps tarnwell's one-copy-a-user marker apart from other tests' copies.
mkdir -m 0700 "$root/run"
as_new_user=(env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_RUNTIME_DIR="$root/run" LANG=C.UTF-8
             WBU_SYSTEM_REGISTRY="$machine_registry" WBU_ENDPOINT="127.255.255.255:$port:$((port + 1))")
simulator_log=$root/wbusim.log
"${as_new_user[@]}" "$root/usr/bin/wbusim" --count 3 --seed 7 --verbose >"$simulator_log" 2>&1 &
simulator_pid=$!
for _ in $(seq 100); do grep -q '^wbusim: serving' "$simulator_log" && break; sleep 0.1; done
grep -q '^wbusim: serving' "$simulator_log" || { cat "$simulator_log" >&2; echo "FAIL: wbusim did not start" >&2; exit 1; }

scan=$("${as_new_user[@]}" "$root/usr/bin/wbu" scan --json) || fail "wbu scan exited with $?"
bridges=$(printf '%s' "$scan" | grep -o '"serial"' | wc -l)
check "the installed wbu lists the three simulated bridges (found $bridges)" test "$bridges" = 3
check "the user's home holds no registration" test ! -e "$root/home/.config/tarnwell/registry.txt"

# tarnwell creates the component before its first scan: the scan reaching the bridges shows that
# activation through the machine's registry worked (an unregistered component stops at a message).
discoveries_before=$(grep -c 'KIND_DISCOVERY' "$simulator_log" || true)
"${as_new_user[@]}" QT_QPA_PLATFORM=offscreen "$root/usr/bin/tarnwell" >"$root/tarnwell.log" 2>&1 &
tarnwell_pid=$!
for _ in $(seq 300); do
  [ "$(grep -c 'KIND_DISCOVERY' "$simulator_log" || true)" -gt "$discoveries_before" ] && break
  kill -0 "$tarnwell_pid" 2>/dev/null || break
  sleep 0.1
done
check "the installed tarnwell scans the segment" \
  test "$(grep -c 'KIND_DISCOVERY' "$simulator_log" || true)" -gt "$discoveries_before"
kill "$tarnwell_pid" 2>/dev/null || true
wait "$tarnwell_pid" 2>/dev/null || true
tarnwell_pid=

"${dpkg_in_root[@]}" -r tarnwell-language-de tarnwell wbu
check "removal unregistered the component" sh -c "! grep -q 'WbuCore\\|InprocServer32' '$machine_registry'"
check "removal leaves no program file" test ! -e "$program_folder"
"${dpkg_in_root[@]}" -P tarnwell-language-de tarnwell wbu
check "purge removes the machine's registry" test ! -e "$machine_registry"
check "purge leaves no package on record" \
  test -z "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package}\n' 2>/dev/null)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
