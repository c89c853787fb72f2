#!/usr/bin/env bash
# Installs the build into a temporary prefix the way the README says, checks what travels with the
# program, then runs the installed program unattended on a small company of its own: the agents
# workbook must be posted and moved to the done folder.
# Arguments: the build folder, the source folder, the demo settings writer.
set -euo pipefail
build=$1
source=$2
settings=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for path in bin/kestrix-import bin/kx-sheet-extract bin/kestrix bin/Common/Patch-DelGLAcc.sql2 \
  Common/ProjOptions Common/History.rtf Others share/kestrix/firebird/firebird.conf; do
  [ -e "$prefix/$path" ] || fail "the installation lacks $path"
done

# A second install keeps the option file the first one laid down (and the settings made in it).
echo kept >> "$prefix/Common/ProjOptions"
cmake --install "$build" --prefix "$prefix" >/dev/null
tail -n 1 "$prefix/Common/ProjOptions" | grep -qx kept || fail "a second install replaced the option file"
cp "$source/src/main/Common/ProjOptions" "$prefix/Common/ProjOptions"

# The run's own world: its home, its Kestrix sessions, and no Kestrix process of anyone else to end.
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
export KX_KESTRIX_SESSIONS="$work/sessions" KX_KESTRIX_PROCESS="kx-install-test-$$"
export KX_DCF_PASSPHRASE="install test pass phrase" KX_INSTALL_PASSWORD="install-test"
mkdir -p "$HOME" "$KX_KESTRIX_SESSIONS" "$work/company/Pending" "$work/company/Done"

"$prefix/bin/kestrix" create --dcf "$work/company/Test.DCF" --db TEST.FDB --company "Install Test" \
  --remark "Install test" --user ADMIN --password-env KX_INSTALL_PASSWORD >/dev/null
"$settings" --options "$prefix/Common/ProjOptions" --dcf "$work/company/Test.DCF" --db TEST.FDB --user ADMIN \
  --password-env KX_INSTALL_PASSWORD --pending "$work/company/Pending" --done "$work/company/Done" >/dev/null
cp "$source/demo/samples/agents.xlsx" "$work/company/Pending/"
cp "$source/demo/templates/AGENT.xml" "$prefix/Others/"

status=0
output=$("$prefix/bin/kestrix-import" -Auto 2>"$work/stderr") || status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with $status: $(cat "$work/stderr")"
grep -q "Unattended run ended : completed, exit code 0" <<<"$output" || fail "no end line in: $output"
[ -f "$work/company/Done/agents.xlsx" ] || fail "agents.xlsx was not moved to Done: $output"
agents=$("$prefix/bin/kestrix" sql --dcf "$work/company/Test.DCF" --db TEST.FDB "SELECT COUNT(*) FROM AGENT")
grep -Eq '(^|[^0-9])[1-9][0-9]*([^0-9]|$)' <<<"$agents" || fail "no agent posted: $agents"
echo "installed into $prefix, posted: $agents"
