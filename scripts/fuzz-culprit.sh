#!/bin/sh
# Says whose fault a libFuzzer report shows: "library" when the run stood in freexl, mdbtools or
# GLib, "program" when it stood in this program's own code. A crash, a timeout and running out
# of memory are all judged by the report's stack, innermost frame first: the first frame in one
# of those libraries makes it theirs, the first frame in this program's own sources (its libraries
# under src/, the fuzz targets) ours. Every other frame is passed over: the sanitizers and
# libFuzzer (their interceptors lie in the fuzz target without a source line), the C and C++
# runtimes and Qt. So a hang in our own loop is ours, and a library writing its warnings is the
# library's. UBSan reports only on this program's code. A report without either kind of frame
# (memory outgrown as the watchdog sees it) is put down to the libraries, whose findings must
# still end as an error in the extract helper.
#   scripts/fuzz-culprit.sh LOG
set -eu
log=$1
root=$(cd "$(dirname "$0")/.." && pwd)
if grep -q 'runtime error:' "$log"; then echo program; exit 0; fi
own="/(src/($(cd "$root/src" && ls -d -- */ | tr -d / | paste -sd '|'))|fuzz/[a-z]+)/[^ ]+\.(cpp|h):[0-9]+"
sed -n '/ERROR: \(AddressSanitizer\|LeakSanitizer\|libFuzzer\)/,$p' "$log" | grep -E '^ +#[0-9]+ ' | while read -r frame; do
  case "$frame" in
    *libfreexl*|*libmdb*|*libglib*|*' in freexl_'*|*' in mdb_'*|*' in g_'*) echo library; exit 0 ;;
  esac
  if printf '%s\n' "$frame" | grep -Eq "$own"; then echo program; exit 0; fi
done | grep . || echo library
