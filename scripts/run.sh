#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo company once (an embedded Firebird database
# with sample files), logs into it the way a running Kestrix would, and starts the program.
# Arguments go to the program: `scripts/run.sh -Auto` runs the demo unattended.
# The demo option file gets the demo login, folders and auto post list once (as the settings
# window would store them); what is changed there later is kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" kestrix-import kestrix kestrix-import-demo-settings
build=${KX_BUILD_DIR:-$root/build}
demo=${KX_DEMO_DIR:-$build/demo}
kestrix="$build/bin/kestrix"
program="$build/src/main/kestrix-import"

# The database-list file keeps its passwords enciphered under the installation's pass phrase;
# the demo installation draws its own once.
mkdir -p "$demo"
if [ ! -s "$demo/passphrase" ]; then
  (umask 077; openssl rand -base64 48 | tr -d '\n' > "$demo/passphrase")
fi
KX_DCF_PASSPHRASE=$(cat "$demo/passphrase")
export KX_DCF_PASSPHRASE
export KX_DEMO_PASSWORD=${KX_DEMO_PASSWORD:-demo}

if [ ! -f "$demo/DEMO.FDB" ]; then
  "$kestrix" create --dcf "$demo/Demo.DCF" --db DEMO.FDB --company "Demo Trading Sdn Bhd" \
    --remark "Demo company" --user ADMIN --password-env KX_DEMO_PASSWORD
fi
mkdir -p "$demo/Pending" "$demo/Done"
cp -n "$root/demo/samples/"* "$demo/Pending/"
# The mappings of the four demo kinds, as "3. Verify" saves them; a mapping changed since stays.
mkdir -p "$build/src/Others"
cp -n "$root/demo/templates/"*.xml "$build/src/Others/"
"$build/src/main/kestrix-import-demo-settings" --options "$build/src/Common/ProjOptions" \
  --dcf "$demo/Demo.DCF" --db DEMO.FDB --user ADMIN --password-env KX_DEMO_PASSWORD \
  --pending "$demo/Pending" --done "$demo/Done"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${1:-}" != "-Auto" ]; then
  echo "No display: start it from a desktop session, or under xvfb-run." >&2
  exit 1
fi

# While this login runs, the program finds Kestrix logged in.
"$kestrix" login --dcf "$demo/Demo.DCF" --db DEMO.FDB --user ADMIN --password-env KX_DEMO_PASSWORD &
login=$!
disown "$login"  # an unattended run ends it itself (it ends every running Kestrix)
trap 'kill -9 $login 2>/dev/null || true' EXIT
echo "Demo company: $demo/Demo.DCF, database DEMO.FDB, user ADMIN; sample files in $demo/Pending"
"$program" "$@"
