#!/usr/bin/env bash
# The installed program: `cmake --install` of the build into a staging root, then the layout,
# the desktop file, the AppStream metadata, the manual pages, the completions, --version and
# --help, and the installed tools at work with no build tree beside them.
#   install_test.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
build=$1 version=$2 app_id=$3
work=$(mktemp -d /tmp/tessellon-install-test-XXXXXX)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
programs=$(sed -n 's/^TESSELLON_PROGRAM_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")

# Every file in its place, and nothing beside the programs in their folder.
for f in "$programs/tessellon" "$programs/tessellon-search" "$programs/tessellon-dict" \
  share/tessellon/Full.Dic \
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$app_id.svg" \
  share/man/man6/tessellon.6.gz share/man/man1/tessellon-search.1.gz \
  share/man/man1/tessellon-dict.1.gz \
  share/bash-completion/completions/tessellon-search \
  share/bash-completion/completions/tessellon-dict \
  share/doc/tessellon/copyright share/doc/tessellon/LICENSE; do
  [ -f "$usr/$f" ] || fail "not installed: $f"
done
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x$size/apps/$app_id.png
  if [ ! -f "$png" ]; then
    fail "no ${size}px icon"
  elif [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" != "$(printf '%08x%08x' "$size" "$size")" ]; then
    fail "the ${size}px icon is not ${size}x$size"
  fi
done
extra=$(ls "$usr/$programs" | grep -vx -e tessellon -e tessellon-search -e tessellon-dict || true)
[ -z "$extra" ] || fail "unexpected files in $programs/: $extra"
for other in bin games; do
  [ "$other" = "$programs" ] || [ ! -e "$usr/$other" ] || fail "programs in $other/ too"
done
grep -q '^MIT License' "$usr/share/doc/tessellon/LICENSE" || fail "LICENSE is not MIT"

# The user's README, with the pages and the screenshot it links, and nothing of the build.
doc=$usr/share/doc/tessellon
if [ ! -f "$doc/README.md" ]; then
  fail "no README.md"
else
  ! grep -nE 'build/|build-package|scripts/|source only|For developers' "$doc/README.md" ||
    fail "README.md holds the developers' part"
  for link in $(grep -oE '\]\([^)#:]+' "$doc/README.md" | sed 's/^](//' | sort -u); do
    [ -f "$doc/$link" ] || fail "README.md links $link, which is not installed"
  done
fi

# The machine-readable copyright: a stanza for Full.Dic that carries the word list's whole
# notice, as the word list's own copyright file has it.
word_list_copyright=$(sed -n 's/^TESSELLON_WORD_LIST_COPYRIGHT:[A-Z]*=//p' "$build/CMakeCache.txt")
grep -qx 'Files: usr/share/tessellon/Full.Dic' "$doc/copyright" || fail "copyright: no Full.Dic"
awk '/^License: wamerican$/ { on = 1; next } on && /^$/ { exit } on' "$doc/copyright" |
  sed '1,/^ package gives them:$/d' | sed '1d; s/^ //; s/^\.$//' | sed '/^$/d' >"$work/notice"
sed 's/\t/        /g; s/[[:space:]]*$//' "$word_list_copyright" | sed '/^$/d' >"$work/notice.want"
[ -s "$work/notice.want" ] && cmp -s "$work/notice" "$work/notice.want" ||
  fail "copyright: the word list's notice is not whole ($word_list_copyright)"

# The desktop file and the metadata pass their validators and name the one application id.
desktop-file-validate "$usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$app_id" "$usr/share/applications/$app_id.desktop" || fail "desktop Icon"
grep -qx "Exec=tessellon" "$usr/share/applications/$app_id.desktop" || fail "desktop Exec"
appstreamcli validate --no-net --explain "$usr/share/metainfo/$app_id.metainfo.xml" >"$work/as" 2>&1 ||
  { cat "$work/as"; fail "appstreamcli validate"; }
grep -q "<id>$app_id</id>" "$usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo id"
grep -q "<project_license>MIT</project_license>" "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "metainfo licence"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "metainfo release"

# The manual pages render, with each program's own options in them.
check_man() {  # PAGE SECTION TEXT...
  local page=$1 section=$2 text
  shift 2
  MANWIDTH=100 man -l "$usr/share/man/man$section/$page.$section.gz" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l $page"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man -l $page warns"; }
  for text in "$@"; do
    grep -qF -- "$text" "$work/man.txt" || fail "$page(1) lacks '$text'"
  done
}
# Each page has its examples, the environment and the files it reads.
sections=(EXAMPLES ENVIRONMENT XDG_CONFIG_HOME FILES Full.Dic "SEE ALSO")
check_man tessellon 6 "tessellon - " "--version" "Dic.ini" "tessellon $version" "${sections[@]}" \
  DISPLAY
check_man tessellon-search 1 "tessellon-search - " "--format" "--engine" "--dic" "Exit status" \
  "${sections[@]}" "tessellon-search HEART"
check_man tessellon-dict 1 "tessellon-dict - " "convert" "words" "info" "--yes" "unmark" \
  "--mark-names" "--dry-run" "${sections[@]}" "tessellon-dict add"

# --version on all three, from the project's version; --help without a display.
for program in tessellon tessellon-search tessellon-dict; do
  first=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/$programs/$program" --version | head -n 1)
  [ "$first" = "$program $version" ] || fail "$program --version says '$first'"
done
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/$programs/tessellon" --help \
  >"$work/help" 2>&1; then
  fail "tessellon --help fails"
fi
grep -q '^Usage: tessellon' "$work/help" || fail "tessellon --help prints no usage"

# The installed tools work from the staging root alone: the bundled dictionary is found in
# ../share/tessellon/ and nothing is written beside the programs, which may not be written.
chmod a-w "$usr/$programs"
mkdir -p "$work/home" "$work/elsewhere"
(cd "$work/elsewhere" && HOME=$work/home XDG_CONFIG_HOME= "$usr/$programs/tessellon-search" BIT) \
  >"$work/bit.txt" || fail "installed tessellon-search BIT fails"
grep -qx "Check for word squares starting with BIT" "$work/bit.txt" || fail "no report for BIT"
grep -qx "#1" "$work/bit.txt" || fail "BIT finds no square with the installed dictionary"
"$build/bin/tessellon-search" BIT | sed '$d' >"$work/bit-build.txt"
sed '$d' "$work/bit.txt" | cmp -s - "$work/bit-build.txt" ||
  fail "the installed BIT report differs from the build tree's"
"$usr/$programs/tessellon-dict" info "$usr/share/tessellon/Full.Dic" >/dev/null ||
  fail "installed tessellon-dict info fails"
[ -z "$(ls "$usr/$programs" | grep -vx -e tessellon -e tessellon-search -e tessellon-dict)" ] ||
  fail "something was written beside the installed programs"
chmod u+w "$usr/$programs"

# The completions offer options, the values of --format and --engine, the commands, and file
# names where a file goes.
complete_line() {  # PROGRAM WORD... (the last word is the one being completed)
  local program=$1
  shift
  (cd "$work/elsewhere" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    $(complete -p "$1" | sed "s/.*-F \([^ ]*\).*/\1/") "$1" "${COMP_WORDS[COMP_CWORD]}" \
      "${COMP_WORDS[COMP_CWORD-1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort' _ \
    "$usr/share/bash-completion/completions/$program" "$program" "$@")
}
touch "$work/elsewhere/words.dic" "$work/elsewhere/list.txt"
expect_completion() {  # EXPECTED PROGRAM WORD...
  local expected=$1 got
  shift
  got=$(complete_line "$@" | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "completing '$*': got '$got', expected '$expected'"
}
expect_completion "--format " tessellon-search --for
expect_completion "--fold --format " tessellon-search --fo
expect_completion "iso-8859-1 iso-8859-15 utf-8 " tessellon-dict convert --encoding ""
expect_completion "-- --encoding --fold --help " tessellon-dict info x --
expect_completion "--double " tessellon-search --do
expect_completion "count report squares " tessellon-search --format ""
expect_completion "fast reference " tessellon-search --engine ""
expect_completion "--double " tessellon-search --dou
expect_completion "list.txt words.dic " tessellon-search --dic ""
expect_completion "--levels " tessellon-search --lev
expect_completion "--best " tessellon-search --be
expect_completion "list.txt words.dic " tessellon-search --levels ""
expect_completion "10 100 " tessellon-search --max-level 1
expect_completion "" tessellon-search -- --
expect_completion "convert " tessellon-dict con
expect_completion "list.txt words.dic " tessellon-dict info ""
expect_completion "--yes " tessellon-dict convert a.dic --y
expect_completion "--marked --max --max-level --min " tessellon-dict words w.dic --m
expect_completion "list.txt words.dic " tessellon-dict words w.dic --levels ""
expect_completion "50 55 " tessellon-dict words w.dic --levels s --max-level 5
expect_completion "A B C " tessellon-dict words w.dic --marked ""
expect_completion "add " tessellon-dict ad
expect_completion "list.txt words.dic " tessellon-dict add ""
expect_completion "--dry-run " tessellon-dict remove w.dic --d
expect_completion "A B C " tessellon-dict mark w.dic ""
expect_completion "" tessellon-dict mark w.dic B ""
expect_completion "list.txt words.dic " tessellon-dict add w.dic --from ""
expect_completion "A B C " tessellon-dict convert a b --mark-names ""

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "install: all checks passed"
