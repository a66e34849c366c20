#!/usr/bin/env bash
# tessellon without a display it can use: one line on standard error that says so and names
# tessellon-search, exit status 1 (not Qt's abort); --help and --version need no display.
#   no_display_test.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d /tmp/tessellon-no-display-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A display number that no X server here answers.
free=77
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

run() {  # WHAT EXPECTED_STATUS ENV...
  local what=$1 expected=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: exit status $status, expected $expected"
}

check_one_line() {  # WHAT TEXT...
  local what=$1 text
  shift
  [ ! -s "$work/out" ] || fail "$what: printed on standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: not one line: $(cat "$work/err")"
  for text in "tessellon-search" "$@"; do
    grep -qF -- "$text" "$work/err" || fail "$what: no '$text' in: $(cat "$work/err")"
  done
}

run "nothing set" 1 "$program"
check_one_line "nothing set" "neither DISPLAY nor WAYLAND_DISPLAY"
run "no X server" 1 DISPLAY=":$free" "$program"
check_one_line "no X server" "DISPLAY=:$free"
run "no Wayland compositor" 1 WAYLAND_DISPLAY="tessellon-none-$$" "$program"
check_one_line "no Wayland compositor" "WAYLAND_DISPLAY=tessellon-none-$$"
run "--help" 0 "$program" --help
grep -q '^Usage: tessellon' "$work/out" || fail "--help prints no usage"
for version in --version -V; do
  run "$version" 0 "$program" "$version"
  grep -q '^tessellon [0-9]' "$work/out" || fail "$version prints no version"
  grep -q '^There is NO WARRANTY' "$work/out" || fail "$version has no NO WARRANTY line"
done
long=$(awk 'length($0) > 79' <("$program" --help))
[ -z "$long" ] || fail "--help has lines of 80 columns or more: $long"

# A wrong command line is a usage error before any look at the display, also where one is
# named: one line, status 2. Qt's own options are Qt's.
usage() {  # ARGUMENTS... -- the message expected
  local args=() said
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  said=$2
  run "${args[*]}" 2 DISPLAY=":$free" "$program" "${args[@]}"
  [ ! -s "$work/out" ] || fail "${args[*]}: printed on standard output: $(cat "$work/out")"
  [ "$(cat "$work/err")" = "tessellon: $said (see tessellon --help)" ] ||
    fail "${args[*]}: said '$(cat "$work/err")', expected '$said'"
}
usage --bogus -- "unknown option '--bogus'"
usage FILE -- "unexpected argument 'FILE': the window opens no file"
usage -platform offscreen words.txt -- "unexpected argument 'words.txt': the window opens no file"
usage --help=foo -- "--help takes no value"
usage -style -- "-style needs a value"
usage -V --frobnicate=2 -- "unknown option '--frobnicate'"
# Outside text in the message is shown escaped: no escape sequence or line break reaches the
# terminal.
usage "$(printf 'x\033[2J')" -- "unexpected argument 'x\\x1b[2J': the window opens no file"
usage "--$(printf 'a\rb\nc')=1" -- "unknown option '--a\\x0db\\x0ac'"
run "Qt's options and --version" 0 "$program" -platform offscreen --style=fusion -reverse -V
grep -q '^tessellon [0-9]' "$work/out" || fail "Qt's options and -V print no version"

[ "$failures" -eq 0 ] || exit 1
echo "no display: all checks passed"
