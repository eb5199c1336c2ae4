#!/bin/sh
# The instruction judge (scripts/instructions.sh) judged: the build's plugin
# passes it; the same plugin with one instruction more a sample in its own
# object fails it, and reads exactly one more; a rand() that costs other
# than the C library's changes the whole figure but not the plugin's own;
# a callgrind log without branch totals, or no log at all, fails and says
# what is missing.
# Usage: instruction_judge.sh BUILD_DIR ONE_MORE_MODULE COSTLY_RAND
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build=$1 one_more=$2 costly=$3
judge=$source/scripts/instructions.sh
make_work
status=0
fail() { echo "FAIL: $*"; status=1; }

if plain=$(sh "$judge" "$build" --judge); then
  echo "the build's plugin: $plain"
else
  fail "the build's plugin is judged over the bound: $plain"
fi
if padded=$(TOVRIC_MODULE=$one_more sh "$judge" "$build" --judge); then
  fail "one instruction more a sample passes the judge: $padded"
else
  echo "one instruction more: $padded"
fi
echo "$plain $padded" | awk '{ d = $4 - $1; if (d < 0.995 || d > 1.005) exit 1 }' ||
  fail "the copy with one instruction more reads $padded against $plain, not one more"
[ "$(echo "$padded" | awk '{ print $3 }')" = EXCEEDED ] || fail "no EXCEEDED verdict in: $padded"

# The random case's row: "random ALL OWN MISPRED_ALL MISPRED_OWN".
row() { awk '$1 == "random" { print $2, $3 }'; }
libc=$(sh "$judge" "$build" | row)
# LD_PRELOAD splits its list at spaces: the library goes through a path
# without any (a build in a home named with a space, say).
cp "$costly" "$work/libcostly_rand.so"
other=$(LD_PRELOAD=$work/libcostly_rand.so sh "$judge" "$build" | row)
echo "random case, all and own instructions a sample: libc's rand() $libc; another rand() $other"
if [ -z "$libc" ] || [ -z "$other" ]; then fail "no random row in the judge's table"; fi
[ "${libc% *}" != "${other% *}" ] || fail "the preloaded rand() did not change the whole figure (not preloaded?)"
[ "${libc#* }" = "${other#* }" ] || fail "the plugin's own figure moved with rand(): $libc against $other"

# Callgrind without branch simulation: no Bcm totals.
samples=$(valgrind --tool=callgrind --callgrind-out-file="$work/no-branches.out" \
  --toggle-collect=measure "$build/bench/instruction_count" random 2>/dev/null)
if sh "$judge" "$build" --log "$work/no-branches.out" "$samples" tovric.so 2>"$work/err"; then
  fail "a log without branch totals passes"
else
  grep -q "has no counts of: Bcm (" "$work/err" || fail "the judge did not say the branch totals are missing: $(cat "$work/err")"
fi
: >"$work/empty.out"
if sh "$judge" "$build" --log "$work/empty.out" 262144 tovric.so 2>"$work/err"; then
  fail "an empty log passes"
else
  grep -q "has no counts of: Ir Bcm (" "$work/err" ||
    fail "the judge did not say what an empty log lacks: $(cat "$work/err")"
fi
exit $status
