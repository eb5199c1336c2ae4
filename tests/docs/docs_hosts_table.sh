#!/bin/sh
# docs/hosts.md's table of hosts (its section "Hosts at a glance") against
# docs/hosts.txt, the one list of hosts: each host of the list (a row whose
# suite is neither topic nor none) has one row of the table, and the table
# names no other host, a package the list marks as no host among them. A
# row links to the host's section of the list, by the anchor its heading
# gets; names each of the row's Debian packages that the list gives, or
# says where the host comes from; says whether Tovric works there (exact,
# with a limit, cannot, or not run here, then a note); and a host that a
# suite runs is not "not run here". Each failure names the host.
#   docs_hosts_table.sh [GUIDE LIST]   (default: docs/hosts.md and
#                                            docs/hosts.txt)
#   docs_hosts_table.sh --cases        the check on copies of the two,
#     each with one fault, failing and naming the host; the copies as they
#     are passing
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"

if [ "${1:-}" = --cases ]; then
  make_work
  cp "$source/docs/hosts.md" "$work/hosts.md"
  cp "$source/docs/hosts.txt" "$work/hosts.txt"
  failed=0
  # case @ file @ the sed script applied to its copy @ the words the
  # failure must say. The cases' checks run at once, each on its copies.
  while IFS='@' read -r name file script words; do
    name=$(echo "$name" | xargs) file=$(echo "$file" | xargs)
    script=$(echo "$script" | sed 's/^ *//; s/ *$//') words=$(echo "$words" | sed 's/^ *//; s/ *$//')
    mkdir -p "$work/$name"
    cp "$work/hosts.md" "$work/hosts.txt" "$work/$name/"
    printf '%s\n' "$words" >"$work/$name.words"
    echo "$name" >>"$work/cases"
    if [ "$file" != - ]; then
      sed -i "$script" "$work/$name/$file"
      ! cmp -s "$work/$file" "$work/$name/$file" || { echo "its change left $file as it was" >"$work/$name.unchanged"; continue; }
    fi
    { status=0
      sh "$0" "$work/$name/hosts.md" "$work/$name/hosts.txt" </dev/null >"$work/$name.log" 2>&1 || status=$?
      echo $status >"$work/$name.status"; } &
  done <<'CASES'
clean        @ -         @ -                                   @ -
table-lacks  @ hosts.md  @ /^| Carla | /d                      @ FAIL: Carla: docs/hosts.txt lists it, and the table of hosts has no row of it
list-lacks   @ hosts.txt @ /^Carla | /d                        @ FAIL: Carla: the table of hosts gives it, and docs/hosts.txt lists no such host
no-host      @ hosts.md  @ /^| ZyTrax | /a| liblilv-dev | `liblilv-dev` | cannot | [ZyTrax](#zytrax) | @ FAIL: liblilv-dev: the table of hosts gives it, and docs/hosts.txt marks it as no host
twice        @ hosts.md  @ /^| Ardour | /p                     @ FAIL: Ardour: the table of hosts has 2 rows of it
link         @ hosts.md  @ /^| Ardour | /s/(#ardour)/(#ardor)/ @ FAIL: Ardour: the table links [Ardour](#ardor), not its section [Ardour](#ardour)
works        @ hosts.md  @ /^| FFmpeg | /s/| exact |/| fine |/ @ FAIL: FFmpeg: the table says 'fine', not exact, with a limit, cannot or not run here
run-here     @ hosts.md  @ /^| ecasound | /s/| with a limit: [^|]*|/| not run here |/ @ FAIL: ecasound: the table says it was not run here, and docs/hosts.txt runs it under the label ecasound
package      @ hosts.md  @ /^| Ardour | /s/`ardour`/Ardour/  @ FAIL: Ardour: the table names not its package ardour (docs/hosts.txt)
no-where     @ hosts.md  @ /^| Carla | /s/| not in Debian[^|]*|/|  |/ @ FAIL: Carla: the table says not which package or where it comes from
no-table     @ hosts.md  @ s/^## Hosts at a glance$/## Hosts/  @ FAIL: docs/hosts.md has no table of hosts under '## Hosts at a glance'
no-hosts     @ hosts.txt @ /^[^#-]/d                           @ FAIL: docs/hosts.txt lists no host
CASES
  wait
  while IFS= read -r name; do
    words=$(cat "$work/$name.words")
    if [ -f "$work/$name.unchanged" ]; then
      echo "FAIL  $name: $(cat "$work/$name.unchanged")"
      failed=1
      continue
    fi
    status=$(cat "$work/$name.status")
    if [ "$words" = - ]; then
      [ "$status" -eq 0 ] && { echo "pass  $name: $(tail -n 1 "$work/$name.log")"; continue; }
      echo "FAIL  $name: the copies as they are fail:"
    elif [ "$status" -ne 0 ] && grep -qF -- "$words" "$work/$name.log"; then
      echo "pass  $name: $(grep -F -- "$words" "$work/$name.log" | head -n 1)"
      continue
    else
      echo "FAIL  $name: exit $status, its output without '$words':"
    fi
    sed 's/^/    /' "$work/$name.log"
    failed=1
  done <"$work/cases"
  exit $failed
fi

guide=${1:-$source/docs/hosts.md} list=${2:-$source/docs/hosts.txt}
failed=0
fail() { echo "FAIL: $*"; failed=1; }
trim() { sed 's/^ *//; s/ *$//'; }
# The anchor a heading gets: lower case, blanks to hyphens, no punctuation
# but hyphens.
anchor() { echo "$1" | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 -]//g; s/ /-/g'; }

# The table's rows, header and rule left out: the lines that start with a
# bar in the section "Hosts at a glance", outside fenced blocks.
table=$(awk '/^```/ { fenced = !fenced; next }
  !fenced && /^#+ / { inside = ($0 ~ /^## Hosts at a glance$/); next }
  inside && /^\|/ { n++; if (n > 2) print }' "$guide")
[ -n "$table" ] || { echo "FAIL: docs/hosts.md has no table of hosts under '## Hosts at a glance'"; exit 1; }
# The list's hosts: host | section | suite | releases | why not | packages.
hosts=$(grep -v '^#' "$list" | awk -F ' [|] ' 'NF == 6 && $1 != "-" && $3 != "none" && $3 != "topic"')
[ -n "$hosts" ] || { echo "FAIL: docs/hosts.txt lists no host"; exit 1; }
no_hosts=$(grep -v '^#' "$list" | awk -F ' [|] ' 'NF == 6 && $3 == "none" { print $1 }')
cell() { echo "$1" | awk -F '|' -v n="$2" '{ print $(n + 1) }' | trim; }

# Each row of the table: a host of the list, once, as the list gives it.
twice=$(echo "$table" | awk -F '|' '{ gsub(/^ +| +$/, "", $2); n[$2]++ } END { for (h in n) if (n[h] > 1) print n[h] " " h }')
while read -r count host; do
  [ -z "$host" ] || fail "$host: the table of hosts has $count rows of it"
done <<TWICE
$twice
TWICE
rows=0
while IFS= read -r line; do
  rows=$((rows + 1))
  host=$(cell "$line" 1) packages=$(cell "$line" 2) works=$(cell "$line" 3) link=$(cell "$line" 4)
  row=$(echo "$hosts" | awk -F ' [|] ' -v h="$host" '$1 == h' | head -n 1)
  if [ -z "$row" ]; then
    if echo "$no_hosts" | grep -qxF -- "$host"; then
      fail "$host: the table of hosts gives it, and docs/hosts.txt marks it as no host"
    else
      fail "$host: the table of hosts gives it, and docs/hosts.txt lists no such host"
    fi
    continue
  fi
  section=$(echo "$row" | awk -F ' [|] ' '{ print $2 }')
  suite=$(echo "$row" | awk -F ' [|] ' '{ print $3 }')
  listed=$(echo "$row" | awk -F ' [|] ' '{ print $6 }')
  want="[$section](#$(anchor "$section"))"
  [ "$link" = "$want" ] || fail "$host: the table links $link, not its section $want"
  case $works in
  exact | exact[,\;:.\ ]* | "with a limit" | "with a limit"[,\;:.\ ]* | cannot | cannot[,\;:.\ ]*) ;;
  "not run here" | "not run here"[,\;:.\ ]*)
    [ "$suite" = no ] || fail "$host: the table says it was not run here, and docs/hosts.txt runs it under the label $suite" ;;
  *) fail "$host: the table says '$works', not exact, with a limit, cannot or not run here" ;;
  esac
  [ -n "$packages" ] || fail "$host: the table says not which package or where it comes from"
  if [ "$listed" != - ]; then
    for package in $(echo "$listed" | tr ',' ' '); do
      case $packages in
      *"\`$package\`"*) ;;
      *) fail "$host: the table names not its package $package (docs/hosts.txt)" ;;
      esac
    done
  fi
done <<ROWS
$table
ROWS

# Each host of the list has its row.
while IFS= read -r row; do
  host=$(echo "$row" | awk -F ' [|] ' '{ print $1 }')
  echo "$table" | awk -F '|' -v h="$host" '{ gsub(/^ +| +$/, "", $2) } $2 == h { found = 1 } END { exit !found }' ||
    fail "$host: docs/hosts.txt lists it, and the table of hosts has no row of it"
done <<ROWS
$hosts
ROWS
[ $failed -eq 0 ] && echo "docs/hosts.md's table of hosts and docs/hosts.txt: $rows hosts, each in both, each row linked to its section"
exit $failed
