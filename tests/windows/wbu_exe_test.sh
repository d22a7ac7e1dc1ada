#!/usr/bin/env bash
# wbu.exe, which creates WbuTalk through COM activation, against the Linux wbu on the same simulated
# bridges: the same output and exit code for scan, get, set (a value taken, a value refused) and
# upgrade; a configuration file saved under a name beyond ASCII; and what it says when the
# component is not registered.
source "$(dirname "$0")/wine_session.sh"

register_module
start_simulator --count 3
cd "$WORK"
linux_wbu image build "$tests_dir/firmware-1.06.json" -o firmware.rmu >/dev/null
export WBU_PASSWORD=public

# wbu.exe with its standard error's CR LF line ends made LF (wine-run does it for standard output).
windows_wbu() { wine "$WINDOWS_BIN/wbu.exe" "$@" 2> >(tr -d '\r' >&2); }

# Runs one command on both sides; its output (bridge identities replaced by NAME when given) and
# exit code must match.
same() {
  local linux windows linux_status=0 windows_status=0
  linux=$(linux_wbu "$@" 2>&1) || linux_status=$?
  windows=$(windows_wbu "$@" 2>&1) || windows_status=$?
  echo "\$ wbu $*  (exit $windows_status)"
  echo "$windows"
  [ "$linux_status" -eq "$windows_status" ] || fail "wbu $*: exit $windows_status, on Linux $linux_status"
  diff -u <(echo "$linux") <(echo "$windows") || fail "wbu $*: the output differs from Linux"
}

same scan
same scan --json
same get 1
same get 1 --json
same set 1 ip=300.1.1.1

# Commands that change a bridge: each side changes a bridge of its own, and the reports match but
# for the bridge named and the values it had before.
unnamed() { sed -E -e 's/bridge [0-9] \([^)]*\)/BRIDGE/g' -e 's/^([a-z-]+ +)[^ ]+ -> /\1OLD -> /'; }
changes() {
  local linux windows
  linux=$(linux_wbu "$1" 0 "${@:3}" 2>&1) || fail "Linux wbu $*: $linux"
  windows=$(windows_wbu "$1" "$2" "${@:3}" 2>&1) || fail "wbu.exe $*: $windows"
  echo "\$ wbu $*"
  echo "$windows"
  diff -u <(unnamed <<<"$linux") <(unnamed <<<"$windows") || fail "wbu $*: the reports differ"
}
changes set 1 station-name=roof-west essid=campus
changes upgrade 1 firmware.rmu --yes

# The next scan shows what wbu.exe did: bridge 1 renamed and at 1.06, as bridge 0 is, and bridge 2
# as it was.
same scan
scan=$(linux_wbu scan)
grep -Eq '^1 .* roof-west +campus .* 1\.06$' <<<"$scan" || fail "bridge 1 was not changed: $scan"
upgraded=$(awk '$NF == "1.06" { print $1 }' <<<"$scan" | tr '\n' ' ')
[ "$upgraded" = "0 1 " ] || fail "upgraded bridges: $upgraded"

# A configuration file under a name beyond ASCII: the same bytes as the Linux wbu writes, and no
# temporary file left beside it.
linux_wbu config save 0 linux.cfg >/dev/null
windows_wbu config save 0 'café.cfg' >/dev/null || fail "wbu.exe config save to café.cfg"
cmp linux.cfg café.cfg || fail "the configuration files differ"
leftovers=$(ls -A | grep 'caf' | grep -vx 'café.cfg' || true)
[ -z "$leftovers" ] || fail "left beside the file: $leftovers"

# Without the registration, wbu.exe cannot create the component and says why.
unregister_module
status=0
windows=$(windows_wbu scan 2>&1) || status=$?
echo "\$ wbu scan  (exit $status)"
echo "$windows"
[ "$status" -eq 3 ] || fail "wbu.exe scan without registration: exit $status"
grep -q "class not registered" <<<"$windows" || fail "wbu.exe scan without registration: $windows"
