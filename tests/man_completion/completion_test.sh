#!/bin/bash
# completion_test.sh COMPLETION_SCRIPT
# The generated bash completion of wbu, loaded as bash-completion loads it, answers a table of
# command lines as bash would ask: commands, options, the value names of get and set, files.
source /usr/share/bash-completion/bash_completion || exit 1
source "$1" || exit 1

# compopt works only while bash runs a completion: record what the completion asks for instead.
compopt() { asked_options+=" $*"; }

# Completes LINE, with the cursor at its end, and prints the candidates sorted on one line.
complete_line() {
  local line=$1 token word
  # Words as bash splits them: at blanks, and around the word breaks = and :.
  COMP_WORDS=()
  for token in $line; do
    while [[ $token =~ ^([^=:]*)([=:]+)(.*)$ ]]; do
      [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
      COMP_WORDS+=("${BASH_REMATCH[2]}")
      token=${BASH_REMATCH[3]}
    done
    [[ -n $token ]] && COMP_WORDS+=("$token")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  asked_options=""
  _wbu wbu "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ *$//'
}

all_names="channel encryption essid gateway ip key1 key2 key3 key4 netmask rates rts station-name tx-key"
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/pass.txt" "$files/firmware.json"
cd "$files" || exit 1

# line | candidates | whether the completion asks for no space after the word
cases=(
  "wbu g|get|no"
  "wbu s|scan set|no"
  "wbu r|reset roamlog rssi|no"
  "wbu --v|--version|no"
  "wbu scan --j|--json|no"
  "wbu get |<none>|no"
  "wbu get 0 |$all_names|no"
  "wbu get 0 k|key1 key2 key3 key4|no"
  "wbu get 0 --password-file pass.txt e|encryption essid|no"
  "wbu get 0 --password-file p|pass.txt|no"
  "wbu set 10.0.0.3 i|ip=|yes"
  "wbu set 10.0.0.3 ip=10.0.0.30 ch|channel=|yes"
  "wbu set 10.0.0.3 ip=|<none>|no"
  "wbu config |apply save|no"
  "wbu config save 0 --|--help --password-file --show-keys|no"
  "wbu image build f|firmware.json|no"
  "wbu image build firmware.json -|--help --output|no"
  "wbu zz|<none>|no"
  "wbu zz |<none>|no"
  "wbu get 0 zz|<none>|no"
  "wbu scan --zz|<none>|no"
  "wbu scan |<none>|no"
)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r line expected nospace <<<"$case"
  [[ $expected == "<none>" ]] && expected=""
  got=$(
    complete_line "$line"
    [[ $asked_options == *nospace* ]] && echo " [nospace]"
  )
  want=$expected
  [[ $nospace == yes ]] && want+=" [nospace]"
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line': got '$got', want '$want'"
    failures=$((failures + 1))
  fi
done
if ((failures > 0)); then
  echo "$failures of ${#cases[@]} cases failed"
  exit 1
fi
echo "all ${#cases[@]} cases hold"
