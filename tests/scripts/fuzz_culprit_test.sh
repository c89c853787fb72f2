#!/bin/sh
# The fuzz run's judge of whose fault a report shows, over reports of each kind.
#   tests/scripts/fuzz_culprit_test.sh SOURCE_DIR
set -eu
ROOT=$1
FIX="$ROOT/tests/fixtures/fuzz"
failed=0
while read -r log expected; do
  got=$("$ROOT/scripts/fuzz-culprit.sh" "$FIX/$log")
  if [ "$got" = "$expected" ]; then
    echo "ok   $log: $got"
  else
    echo "FAIL $log: $got, expected $expected"
    failed=1
  fi
done <<'CASES'
timeout-own-loop.log program
timeout-own-loop-in-qt.log program
timeout-in-freexl.log library
timeout-in-mdb-warning.log library
oom-in-mdb.log library
oom-in-program.log program
oom-no-stack.log library
asan-in-program.log program
asan-in-freexl.log library
ubsan.log program
CASES
exit $failed
