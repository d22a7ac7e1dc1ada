#!/bin/bash
# man_pages_test.sh MAN_DIR INCLUDE_DIR VERSION TARNWELL
# The installed (gzipped) manual pages: each renders without a groff warning, as lintian checks
# it; its header names the program and the project's version; it shows the program's options
# (from --help) and every section and example command of its hand-written include. tarnwell
# answers --help and --version without a display, and leaves every other argument to Qt.
man_dir=$1
include_dir=$2
version=$3
tarnwell=$4
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The page's rendering as a reader sees it, one trimmed line each.
rendered() { LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>/dev/null | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }

# The example commands of an include: the lines between .nf and .fi of its [EXAMPLES], unescaped.
examples() {
  sed -n '/^\[EXAMPLES\]/,/^\[/p' "$1" | sed -n '/^\.nf/,/^\.fi/p' | grep -v '^\.' | sed 's/\\-/-/g'
}

# program | options its --help gives, which the page must show
cases=(
  "wbu|-h --help --version scan get set config image"
  "wbusim|-h --help --version --config --count --drop-share --control ctl"
  "wbu-regsvr|--system -u --help --version"
  "tarnwell|--help --version"
)
for case in "${cases[@]}"; do
  program=${case%%|*}
  page=$man_dir/$program.1.gz
  include=$include_dir/$program.h2m
  if [[ ! -f $page ]]; then
    fail "$program: $page was not built"
    continue
  fi

  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$program: man warns: $warnings"
  warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
  [[ -z $warnings ]] || fail "$program: groff warns: $warnings"

  header=$(zcat "$page" | grep '^\.TH ')
  title=${program^^}
  [[ $header == ".TH ${title//-/\\-} \"1\" \""*"\" \"$program $version\" \"User Commands\"" ]] ||
    fail "$program: header is $header"

  text=$(rendered "$page")
  for option in ${case#*|}; do
    grep -qE -- "(^|[[:space:],])$option([[:space:],]|$)" <<<"$text" || fail "$program: option $option is missing"
  done
  while read -r section; do
    grep -qx -- "$section" <<<"$text" || fail "$program: section $section is missing"
  done < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$include")
  count=0
  while read -r command; do
    count=$((count + 1))
    grep -qxF -- "$command" <<<"$text" || fail "$program: example \"$command\" is missing"
  done < <(examples "$include")
  ((count >= 2)) || fail "$program: $include has $count example commands"
done

# Without a display Qt cannot start: --help and --version must answer before it tries.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
out=$("$tarnwell" --version 2>&1)
status=$?
[[ $status == 0 && $out == "tarnwell $version" ]] || fail "tarnwell --version without a display: $status: $out"
out=$("$tarnwell" --help 2>&1)
status=$?
[[ $status == 0 && $out == "Usage: tarnwell "* ]] || fail "tarnwell --help without a display: $status: $out"
# Any other argument is Qt's, as before: here Qt's start is reached and fails for want of a display.
out=$("$tarnwell" -style fusion 2>&1)
status=$?
[[ $status != 0 && $out == *"Qt platform plugin"* ]] || fail "tarnwell -style fusion did not reach Qt: $status: $out"

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "all manual pages hold"
