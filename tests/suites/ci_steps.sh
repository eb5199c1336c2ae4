#!/bin/sh
# .ci/run as CI runs it, on a copy of the tree whose make, package
# installer, suite runner and verdict reader only note how they were called:
# every step runs with warnings as errors and skips failing (TOVRIC_WERROR=ON,
# TOVRIC_NO_SKIPS=1), whatever the caller's environment says; `.ci/run
# suites` (the walk's, in a root) stops before the walk itself and
# unstable, and the whole run ends with them.
# Usage: ci_steps.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
tree=$work/tree
mkdir -p "$tree" "$work/bin"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
# Each stand-in notes its command line and the environment CI gives it.
for stand_in in "$work/bin/make" "$tree/scripts/install-deps.sh" "$tree/scripts/suite.sh" \
  "$tree/scripts/verdict.sh"; do
  cat >"$stand_in" <<NOTE
#!/bin/sh
echo "\$(basename "\$0") \$* | TOVRIC_WERROR=\${TOVRIC_WERROR:-unset} TOVRIC_NO_SKIPS=\${TOVRIC_NO_SKIPS:-unset}" >>"$work/steps"
NOTE
  chmod 0755 "$stand_in"
done
failed=0
# ARGUMENT  THE ENVIRONMENT'S VALUES  LAST STEP: .ci/run ARGUMENT, started
# with TOVRIC_WERROR and TOVRIC_NO_SKIPS set so, must run every step with
# ON and 1, and end with the step LAST.
for row in "suites OFF,0 make check-windows" "suites unset make check-windows" "- OFF,0 make check-unstable"; do
  # shellcheck disable=SC2086 # the argument, the environment and the step are words
  set -- $row
  argument=$1 environment=$2
  shift 2
  last="$*"
  rm -f "$work/steps"
  werror=${environment%,*} no_skips=${environment#*,}
  [ "$environment" != unset ] || werror="" no_skips=""
  status=0
  (
    cd "$work"
    if [ -n "$werror" ]; then export TOVRIC_WERROR="$werror" TOVRIC_NO_SKIPS="$no_skips"; else unset TOVRIC_WERROR TOVRIC_NO_SKIPS; fi
    # shellcheck disable=SC2046 # no argument for the whole run
    PATH=$work/bin:$PATH sh "$tree/.ci/run" $( [ "$argument" = - ] || echo "$argument")
  ) >"$work/out" 2>&1 </dev/null || status=$?
  what=.ci/run
  [ "$argument" = - ] || what="$what $argument"
  what="$what (TOVRIC_WERROR and TOVRIC_NO_SKIPS: $environment)"
  steps=$(cat "$work/steps" 2>/dev/null | wc -l)
  wrong=$(grep -v '| TOVRIC_WERROR=ON TOVRIC_NO_SKIPS=1$' "$work/steps" 2>/dev/null || true)
  final=$(tail -n 1 "$work/steps" 2>/dev/null | sed 's/ *|.*//')
  if [ $status -ne 0 ]; then
    cat "$work/out"; echo "FAIL: $what: exit $status, with every step passing"; failed=1
  elif [ "$steps" -eq 0 ]; then
    cat "$work/out"; echo "FAIL: $what: ran no step"; failed=1
  elif [ -n "$wrong" ]; then
    echo "$wrong" | sed 's/^/    /'
    echo "FAIL: $what: the steps above run without TOVRIC_WERROR=ON TOVRIC_NO_SKIPS=1"; failed=1
  elif [ "$final" != "$last" ]; then
    echo "FAIL: $what: its last step is '$final', not '$last'"; failed=1
  else
    echo "$what: $steps steps, each with TOVRIC_WERROR=ON TOVRIC_NO_SKIPS=1, the last '$final'"
  fi
done
exit $failed
