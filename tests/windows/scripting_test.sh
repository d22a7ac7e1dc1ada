#!/usr/bin/env bash
# A VBScript that creates WbuTalk by its ProgID, lists the simulated bridges and reads a value.
source "$(dirname "$0")/wine_session.sh"

register_module
start_simulator --count 2
output=$(wine cscript //nologo "$(windows_path "$(dirname "$0")/scripting.vbs")")
echo "$output"
grep -qx '0 bridge-001 10.0.0.2 1.05' <<<"$output" || fail "the first bridge is not listed"
summary=$(tail -n 1 <<<"$output")
[[ "$summary" =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]] || fail "the script's checks: $summary"
