#!/bin/sh
# Builds the fuzz targets of the sheet readers with clang and libFuzzer in their own build folder
# and runs each for a short, bounded time from a fixed seed, so a run can be repeated.
# Exits non-zero when a target crashes.
#   scripts/fuzz.sh [seconds per target, default 20]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
SECONDS_EACH=${1:-20}

cmake -S "$ROOT/fuzz/sheet" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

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
seed fuzz_xls "$SHARED/sheets/*.xls"
seed fuzz_access "$SHARED/access/*.mdb" "$SHARED/access/*.accdb"
mkdir -p "$BUILD/corpus/fuzz_text" "$BUILD/corpus/fuzz_json"
printf ',Item Code,Qty\nA1,"x,y"\n\n,5\r\n' >"$BUILD/corpus/fuzz_text/seed.csv"
printf '{"SL_IV":[{"DocNo":"IV-1","DocDate":"2024-01-31","Qty":1.5,"Flag":true,"N":null,"O":{"a":[1]}}]}' \
  >"$BUILD/corpus/fuzz_json/seed.json"

status=0
for target in fuzz_xlsx fuzz_xls fuzz_text fuzz_json fuzz_access; do
  echo "== $target (${SECONDS_EACH}s)"
  mkdir -p "$BUILD/findings/$target"
  if ! ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$BUILD/$target" \
      -seed=1 -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2048 -max_len=262144 \
      -artifact_prefix="$BUILD/findings/$target/" "$BUILD/corpus/$target" 2>"$BUILD/$target.log"; then
    echo "   CRASH: see $BUILD/$target.log and $BUILD/findings/$target/"
    tail -n 30 "$BUILD/$target.log"
    status=1
  else
    tail -n 1 "$BUILD/$target.log"
  fi
done
exit $status
