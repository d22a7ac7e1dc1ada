#!/usr/bin/env bash
# The C client's checks of every method group against two simulated bridges.
source "$(dirname "$0")/wine_session.sh"

linux_wbu image build "$(dirname "$0")/firmware-1.06.json" -o "$WORK/firmware.rmu" >/dev/null
register_module
start_simulator --count 2
output=$(wine "$WINDOWS_BIN/wbu_com_client.exe" all "$(windows_path "$WORK/firmware.rmu")") || status=$?
echo "$output"
summary=$(tail -n 1 <<<"$output")
[[ "$summary" =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]] || fail "the client's checks: $summary"
[ "${status:-0}" -eq 0 ] || fail "the client exited with $status"
