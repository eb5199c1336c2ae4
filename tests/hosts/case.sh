# shellcheck shell=sh
# What the runners of the host families share (it sources scripts/lib.sh):
#   open_case BUILD_DIR CASE  the case's row of cases.txt ($case_family,
#     $case_label, $case_hosts, $case_needs, $case_feed, $case_judge,
#     $case_start), skipped (77) unless its needs are installed; the
#     build's facts, $judge (judge_render), $work (the case's folder in the
#     build, emptied; its logs stay there), LV2_PATH (the build's bundle
#     and LV2's core data, never the machine's plugins) and $outputs (the
#     plugin's outputs, as its Turtle gives them: an output's channels)
#   doc BLOCK                 the lines of docs/hosts.md's block BLOCK
#   report STATUS LOG [SUMMARY]  the case's line, pass when STATUS is 0,
#     ending with SUMMARY (else the judge's last count, or the last FAIL:
#     line, in LOG) and $note;
#     LOG too when it failed. Exits with the verdict.

# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
cases=$source/tests/hosts/cases.txt

open_case() { # BUILD_DIR CASE
  case=${2:?usage: $(basename "$0") BUILD_DIR CASE}
  family=$(basename "$0" .sh)
  family=${family#run_}
  row=$(awk -v c="$case" '!/^#/ && $1 == c' "$cases")
  [ -n "$row" ] || die "no case '$case' in tests/hosts/cases.txt"
  # The first seven columns, then the rest of the line.
  # shellcheck disable=SC2034 # the runners read the columns
  read -r _ case_family case_label case_hosts case_needs case_feed case_judge case_start <<ROW
$row
ROW
  [ "$case_family" = "$family" ] || die "the case $case is of the family $case_family, not $family"
  for need in $(echo "$case_needs" | tr ',' ' '); do
    case $need in
    :*) ;;
    *:*) need_command "${need%%:*}" "${need#*:}" ;;
    *) need_command "$need" "$need" ;;
    esac
  done
  build_work "$1" "hosts/$case"
  judge=$TOVRIC_TESTS_DIR/judge_render
  [ -x "$judge" ] || die "no $judge (make build)"
  LV2_PATH=$TOVRIC_LV2_PATH:$TOVRIC_LV2_DATA_PATH
  export LV2_PATH
  # shellcheck disable=SC2034 # the runners' judges read it
  outputs=$(grep -c 'lv2:OutputPort' "$TOVRIC_LV2_PATH/tovric.lv2/tovric.ttl") ||
    die "no output port in $TOVRIC_LV2_PATH/tovric.lv2/tovric.ttl"
}

doc() { sh "$source/tests/support/doc_block.sh" "$1"; }

note=""
report() { # STATUS LOG [SUMMARY]
  line=${3:-$(grep -E 'samples exact|^FAIL: ' "$2" 2>/dev/null | tail -n 1)}
  [ -n "$line" ] || line="no judgement"
  if [ "$1" -eq 0 ]; then
    printf '%-36s pass  %s%s\n' "$case" "$line" "$note"
    exit 0
  fi
  cat "$2"
  printf '%-36s FAIL  %s%s (log: %s)\n' "$case" "$line" "$note" "$2"
  exit 1
}
