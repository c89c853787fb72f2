#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo company once (an embedded Firebird database
# with sample files), logs into it the way a running Kestrix would, and starts the program.
# Arguments go to the program: `scripts/run.sh -Auto` runs the demo unattended (it logs in itself).
# The demo option file gets the demo login, folders and auto post list once (as the settings
# window would store them); what is changed there later is kept. Deleting build/demo starts the
# demo afresh: a new company and the sample files pending again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Standard output is the program's own: the setup steps report on standard error.
{
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" kestrix-import kestrix kestrix-import-demo-settings
} >&2
build=${KX_BUILD_DIR:-$root/build}
demo=${KX_DEMO_DIR:-$build/demo}
kestrix="$build/bin/kestrix"
program="$build/src/main/kestrix-import"

# The build seeds the settings folder only when it links the program: a deleted option file
# comes back here.
cmake -DSRC="$root/src/main/Common" -DDST="$build/src" -P "$root/src/main/SeedCommon.cmake"

# The database-list file keeps its passwords enciphered under the installation's pass phrase;
# the demo installation draws its own once.
mkdir -p "$demo"
if [ ! -s "$demo/passphrase" ]; then
  (umask 077; openssl rand -base64 48 | tr -d '\n' > "$demo/passphrase")
fi
KX_DCF_PASSPHRASE=$(cat "$demo/passphrase")
export KX_DCF_PASSPHRASE
export KX_DEMO_PASSWORD=${KX_DEMO_PASSWORD:-demo}

mkdir -p "$demo/Pending" "$demo/Done"
if [ ! -f "$demo/DEMO.FDB" ]; then
  "$kestrix" create --dcf "$demo/Demo.DCF" --db DEMO.FDB --company "Demo Trading Sdn Bhd" \
    --remark "Demo company" --user ADMIN --password-env KX_DEMO_PASSWORD >&2
  # The samples come with a new company only: once imported they stay in Done.
  cp "$root/demo/samples/"* "$demo/Pending/"
fi
# The mappings of the demo kinds, as "3. Verify" saves them; a mapping changed since stays.
mkdir -p "$build/src/Others"
cp -n "$root/demo/templates/"*.xml "$build/src/Others/"
"$build/src/main/kestrix-import-demo-settings" --options "$build/src/Common/ProjOptions" \
  --dcf "$demo/Demo.DCF" --db DEMO.FDB --user ADMIN --password-env KX_DEMO_PASSWORD \
  --pending "$demo/Pending" --done "$demo/Done"

if [ "${1:-}" = "-Auto" ]; then
  # The unattended run logs in with the stored login itself; its output is its log.
  exec "$program" "$@"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start it from a desktop session, or under xvfb-run." >&2
  exit 1
fi

# While this login runs, the program finds Kestrix logged in; the program starts once it does.
login=$("$root/scripts/kestrix-login.sh" "$kestrix" --dcf "$demo/Demo.DCF" --db DEMO.FDB --user ADMIN \
  --password-env KX_DEMO_PASSWORD)
# SIGKILL: a login ended politely can stall in the database engine's shutdown while holding the
# engine's start-up lock, which keeps every other Firebird user on the machine waiting.
trap 'kill -9 $login 2>/dev/null || true' EXIT
echo "Demo company: $demo/Demo.DCF, database DEMO.FDB, user ADMIN; sample files in $demo/Pending"
"$program" "$@"
