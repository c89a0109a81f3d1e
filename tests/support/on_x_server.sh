#!/usr/bin/env bash
# on_x_server.sh <command...>: runs the command on an X server of its own
# (Xvfb, 1600 × 1000 at 24 bits) and ends the server after it. The server
# picks a free display itself and tells it on a descriptor, so that any
# number of these start side by side; xvfb-run -a looks for a free number
# first and then starts, and two started together can take the same one.
set -uo pipefail
told=$(mktemp)
trap 'rm -f "$told"' EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$told" 2>/dev/null &
server=$!
for ((tries = 0; tries < 2400; ++tries)); do
  [[ -s $told ]] && break
  kill -0 "$server" 2>/dev/null || { echo "on_x_server: Xvfb did not start" >&2; exit 1; }
  sleep 0.025
done
[[ -s $told ]] || { echo "on_x_server: Xvfb told no display within a minute" >&2; kill "$server"; exit 1; }
export DISPLAY=:$(tr -d '\n' <"$told")
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
