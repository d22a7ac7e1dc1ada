# What the Windows tests share, sourced by each: a Wine prefix of the test's own, WbuCore.dll
# registered in it, and simulated bridges from the Linux build on a loopback segment of the test's
# own, all taken down when the test ends.
#   WINDOWS_BIN   folder of WbuCore.dll and the Windows programs
#   HOST_BUILD    the Linux build folder (wbusim, wbu, wbu-regsvr, libWbuCore.so)
#   WORK          an empty scratch folder for this test
#   PORT          the host port of the test's segment; the bridges listen on PORT + 1
set -euo pipefail
: "${WINDOWS_BIN:?}" "${HOST_BUILD:?}" "${WORK:?}" "${PORT:?}"
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_run=$tests_dir/../../scripts/wine-run

rm -rf "$WORK"
mkdir -p "$WORK"
export WBU_WINEPREFIX=$WORK/wine-prefix
export WBU_ENDPOINT=127.255.255.255:$PORT:$((PORT + 1))
export WBU_REGISTRY=$WORK/linux.reg WBU_SYSTEM_REGISTRY=$WORK/linux-machine.reg
simulator_pid=

finish() {
  [ -z "$simulator_pid" ] || kill "$simulator_pid" 2>/dev/null || true
  WINEPREFIX=$WBU_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
}
trap finish EXIT

# Runs a Windows program (a builtin such as regsvr32, or a path) in the test's prefix.
wine() { "$wine_run" "$@"; }

# The Windows form of a Linux path, as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

module=$(windows_path "$WINDOWS_BIN/WbuCore.dll")
register_module() { wine regsvr32 /s "$module"; }
unregister_module() { wine regsvr32 /u /s "$module"; }

# Starts wbusim with the given options and waits until it serves.
start_simulator() {
  "$HOST_BUILD/simulator/wbusim/wbusim" "$@" >"$WORK/wbusim.log" 2>&1 &
  simulator_pid=$!
  for _ in $(seq 50); do
    grep -q "^wbusim: serving" "$WORK/wbusim.log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "wbusim did not start:" >&2
  cat "$WORK/wbusim.log" >&2
  return 1
}

# The Linux wbu, with the Linux component registered in the test's own registry file.
linux_wbu() {
  [ -e "$WBU_REGISTRY" ] || "$HOST_BUILD/platform/wbu-regsvr" "$HOST_BUILD/lib/libWbuCore.so" >/dev/null
  "$HOST_BUILD/cli/wbu" "$@"
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
