#!/bin/sh
# Says whose fault a libFuzzer report shows: "library" when the run stood in freexl, mdbtools or
# GLib, "program" when it stood in this program's own code. A crash, a timeout and running out
# of memory are all judged by the first frame of the report's stack that belongs to neither the
# sanitizers, libFuzzer nor the C and C++ runtimes, so a hang in our own loop is ours. UBSan
# reports only on this program's code. A report without such a frame (memory outgrown as the
# watchdog sees it) is put down to the libraries, whose findings must still end as an error in
# the extract helper.
#   scripts/fuzz-culprit.sh LOG
set -eu
log=$1
if grep -q 'runtime error:' "$log"; then echo program; exit 0; fi
frame=$(sed -n '/ERROR: \(AddressSanitizer\|LeakSanitizer\|libFuzzer\)/,$p' "$log" | grep -E '^ +#[0-9]+ ' \
  | grep -v -E ' in (__interceptor_|__asan|__lsan|__sanitizer|__ubsan|fuzzer::|(malloc|calloc|realloc|free|operator new|operator delete)[ (])' \
  | grep -v -E '/(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^/]*)\.so|/libpthread' | head -n 1)
case "$frame" in
  '') echo library ;;
  *libfreexl*|*libmdb*|*libglib*|*' in freexl_'*|*' in mdb_'*|*' in g_'*) echo library ;;
  *) echo program ;;
esac
