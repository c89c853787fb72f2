#!/bin/sh
# Builds the fuzz targets of the sheet readers with clang and libFuzzer in their own build folder
# and runs each for a short, bounded time from a fixed seed, so a run can be repeated.
# Exits non-zero when a target finds a fault of this program's code, or a fault of freexl or
# mdbtools that gets past the extract helper.
#   scripts/fuzz.sh [seconds per target, default 20] [targets, default all]
# KX_FUZZ_BUILD_DIR sets the build folder (default build-fuzz), KX_FUZZ_JOBS the build jobs.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${KX_FUZZ_BUILD_DIR:-"$ROOT/build-fuzz"}
SECONDS_EACH=${1:-20}
[ $# -gt 0 ] && shift
TARGETS=${*:-fuzz_xlsx fuzz_xls fuzz_text fuzz_json fuzz_access fuzz_packet fuzz_biff fuzz_freexl fuzz_mdb}
chosen() { case " $TARGETS " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

cmake -S "$ROOT/fuzz/sheet" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" -j"${KX_FUZZ_JOBS:-$(nproc)}"

# Seeds: the project's own small fixtures and the shared real files.
seed() { # target, file patterns...
  dir="$BUILD/corpus/$1"; shift
  mkdir -p "$dir"
  for pattern in "$@"; do
    for f in $pattern; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 1048576 ] && cp "$f" "$dir/" || true
    done
  done
}
FIX="$ROOT/tests/fixtures/sheet"
SHARED="$ROOT/../shared/fixtures"
seed fuzz_xlsx "$FIX/typed*.xlsx" "$SHARED/sheets/*.xlsx" "$SHARED/sheets/*.xlsm"
seed fuzz_xls "$FIX/*formulas.xls" "$FIX/elapsed.xls" "$SHARED/sheets/*.xls"
seed fuzz_freexl "$FIX/*formulas.xls" "$FIX/elapsed.xls" "$SHARED/sheets/*.xls"
seed fuzz_biff "$FIX/*formulas.xls" "$FIX/elapsed.xls" "$SHARED/sheets/*.xls"
seed fuzz_access "$SHARED/access/*.mdb" "$SHARED/access/*.accdb"
seed fuzz_mdb "$SHARED/access/*.mdb" "$SHARED/access/*.accdb"
seed fuzz_packet "$ROOT/fuzz/sheet/seeds/packet-*.xml"
mkdir -p "$BUILD/corpus/fuzz_text" "$BUILD/corpus/fuzz_json"
printf ',Item Code,Qty\nA1,"x,y"\n\n,5\r\n' >"$BUILD/corpus/fuzz_text/seed.csv"
printf '{"SL_IV":[{"DocNo":"IV-1","DocDate":"2024-01-31","Qty":1.5,"Flag":true,"N":null,"O":{"a":[1]}}]}' \
  >"$BUILD/corpus/fuzz_json/seed.json"

export ASAN_OPTIONS="detect_leaks=0:suppressions=$ROOT/fuzz/sheet/asan-suppressions.txt" QT_QPA_PLATFORM=offscreen
status=0

# One bounded libFuzzer run; its report goes to the given log.
fuzz() { # target, seconds, seed, log, extra options...
  target=$1 seconds=$2 seed=$3 log=$4; shift 4
  mkdir -p "$BUILD/findings/$target"
  "$BUILD/$target" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=262144 \
    -artifact_prefix="$BUILD/findings/$target/" "$@" "$BUILD/corpus/$target" 2>"$log"
}

# Targets that go through the extract helper, or read in this process with own code only: any
# finding is a fault.
for target in fuzz_xlsx fuzz_xls fuzz_text fuzz_json fuzz_access fuzz_packet fuzz_biff; do
  chosen "$target" || continue
  echo "== $target (${SECONDS_EACH}s)"
  if ! fuzz "$target" "$SECONDS_EACH" 1 "$BUILD/$target.log" -timeout=30; then
    echo "   CRASH: see $BUILD/$target.log and $BUILD/findings/$target/"
    tail -n 30 "$BUILD/$target.log"
    status=1
  else
    tail -n 1 "$BUILD/$target.log"
  fi
done

# The helper's own reading in process. freexl and mdbtools have faults of their own (that is why
# the helper exists): such a finding is kept, taken out of the corpus so the run goes on, and
# replayed through the helper target, where it must end as an error. A fault in this program's
# code fails the run.
for pair in fuzz_freexl:fuzz_xls fuzz_mdb:fuzz_access; do
  target=${pair%%:*} helper=${pair#*:}
  chosen "$target" || continue
  echo "== $target (${SECONDS_EACH}s)"
  end=$(($(date +%s) + SECONDS_EACH))
  run=1
  while [ "$(date +%s)" -lt "$end" ]; do
    log="$BUILD/$target.$run.log"
    # The largest seeds take seconds each under the sanitizers (an Access seed 3 s on an idle
    # machine), and several times that on a loaded one: a hang is still one input taking far longer.
    if fuzz "$target" $((end - $(date +%s))) "$run" "$log" -timeout=25 -close_fd_mask=1; then
      tail -n 1 "$log"
      break
    fi
    unit=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    if [ -z "$unit" ] || [ "$("$ROOT/scripts/fuzz-culprit.sh" "$log")" = program ]; then
      echo "   FAULT OF THE PROGRAM: see $log"
      tail -n 40 "$log"
      status=1
      break
    fi
    hash=$(sha1sum "$unit" | cut -d' ' -f1)
    for f in "$BUILD/corpus/$target"/*; do
      [ "$(sha1sum "$f" | cut -d' ' -f1)" = "$hash" ] && rm -f "$f"
    done
    if "$BUILD/$helper" -timeout=60 "$unit" >"$log.helper" 2>&1; then
      echo "   library fault, ended as an error by the helper: $unit"
    else
      echo "   LIBRARY FAULT GETS PAST THE HELPER: see $log.helper"
      tail -n 30 "$log.helper"
      status=1
      break
    fi
    run=$((run + 1))
  done
done
exit $status
