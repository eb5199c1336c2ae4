#!/bin/sh
# Every shell file of a tree under shellcheck at warning level, run from
# the tree's root as `shellcheck -x -S warning FILE...`: no finding. Each
# disable directive names one code and says why on the same line
# ("disable=SC2086 # the flags are words"); none stands before a file's
# first command (there it holds for the whole file), and no .shellcheckrc
# disables anything. A shell file is one whose first line runs a shell, or
# that names its shell to shellcheck (shell=sh); the files are read, not
# asked of git, so that an unpacked release tarball is checked as well.
# The build folders (build, build-*) are not the tree's.
# Exits 77 (skipped) without shellcheck.
# Usage: shell_lint.sh [ROOT]   (default: this tree)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
root=$(cd "${1:-$source}" && pwd)
need_command shellcheck shellcheck
make_work
cd "$root"

# Every file, one a line (a path may hold spaces), then the shell files.
find . \( -path ./.git -o -path ./build -o -path './build-*' \) -prune -o -type f -print |
  sed 's|^\./||' | LC_ALL=C sort >"$work/files"
tr '\n' '\0' <"$work/files" | xargs -0 grep -I -l '' 2>/dev/null | tr '\n' '\0' |
  xargs -0 awk 'FNR == 1 && /^#!/ && /^#![^ ]*(\/| )(env +)?(ba|da|k|)sh( |$)/ { print FILENAME; nextfile }
    /^# shellcheck shell=/ { print FILENAME; nextfile }' | LC_ALL=C sort >"$work/shell" || true
[ -s "$work/shell" ] ||
  { echo "FAIL: no shell file in $root (a first line #!/bin/sh, or # shellcheck shell=sh)"; exit 1; }

# The user's shellcheckrc and SHELLCHECK_OPTS could disable checks: neither
# is read. A .shellcheckrc of the tree that disables one fails below.
unset SHELLCHECK_OPTS
tr '\n' '\0' <"$work/shell" | xargs -0 shellcheck --norc -x -S warning -f gcc >"$work/findings" 2>&1 || true

# The disables: FILE:LINE: what is wrong with it.
tr '\n' '\0' <"$work/shell" | xargs -0 awk '
  FNR == 1 { started = 0 }
  /^[ \t]*#[ \t]*shellcheck[ \t]/ && /[ \t]disable=/ {
    at = FILENAME ":" FNR ": "
    if (!started)
      print at "a disable before the first command holds for the whole file: put it on the line above the command"
    else if ($0 ~ /disable=[^ \t]*,/)
      print at "a disable names more than one code: one directive a code, each with its reason"
    else if ($0 !~ /disable=SC[0-9]+([ \t]|$)/)
      print at "a disable names no code (SC and its number)"
    else if ($0 !~ /disable=SC[0-9]+[ \t]+#[ \t]*[^ \t]/)
      print at "a disable gives no reason: # WHY after its code, on the same line"
    next
  }
  !/^[ \t]*(#|$)/ { started = 1 }' >"$work/disables" || true
grep -E '(^|/)\.?shellcheckrc$' "$work/files" | while IFS= read -r rc; do
  grep -n -E '^[[:space:]]*disable=' "$rc" | sed "s|^\\([0-9]*\\):.*|$rc:\\1: a shellcheckrc that disables a check disables it for every file|"
done >>"$work/disables"

files=$(wc -l <"$work/shell")
if [ -s "$work/findings" ] || [ -s "$work/disables" ]; then
  sed 's/^/FAIL: /' "$work/findings" "$work/disables"
  echo "FAIL: shellcheck -x -S warning over $files shell files of $root: what is above"
  exit 1
fi
disables=$(tr '\n' '\0' <"$work/shell" |
  xargs -0 awk '/^[ \t]*#[ \t]*shellcheck[ \t]/ && /[ \t]disable=/ { n++ } END { print n + 0 }' |
  awk '{ n += $1 } END { print n + 0 }')
echo "$(shellcheck --version | sed -n 's/^version: /shellcheck /p'): $files shell files, no finding;" \
  "$disables disables, each of one code with its reason"
