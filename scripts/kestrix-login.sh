#!/usr/bin/env bash
# Starts `kestrix login` in the background and returns once the login holds the company, so that
# a program started next finds Kestrix logged in: the login says "Logged in" on its standard
# output only after its session is published. Prints the login's process id on standard output.
# Usage: kestrix-login.sh KESTRIX_PROGRAM LOGIN_OPTIONS...   (the options of `kestrix login`)
# A login that fails, or is not ready within KX_LOGIN_WAIT seconds (default 60), is reported on
# standard error with what it said and ends this script with 1, leaving no process behind.
set -euo pipefail
kestrix=$1
shift
said=$(mktemp)
trap 'rm -f "$said"' EXIT
"$kestrix" login "$@" >"$said" 2>&1 &
login=$!
deadline=$((SECONDS + ${KX_LOGIN_WAIT:-60}))
until grep -q '^Logged in' "$said"; do
  if ! kill -0 "$login" 2>/dev/null; then
    echo "The Kestrix login ended before it was ready:" >&2
    cat "$said" >&2
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    kill -9 "$login" 2>/dev/null || true
    echo "The Kestrix login was not ready within ${KX_LOGIN_WAIT:-60} seconds:" >&2
    cat "$said" >&2
    exit 1
  fi
  sleep 0.05
done
echo "$login"
