#!/bin/sh
# Runs the command with the desktop's accessibility bus up and switched on,
# as a user who turned accessibility on would have it: Qt windows of the
# session then show their menus to the insert helper. Expects a session
# bus of its own (dbus-run-session) and an X server (on_x_server.sh).
#
# The bus launcher is started by the session bus itself, on the first call
# to it: one started here as well raced the started one for the bus name,
# and the loser's exit could leave the session without the status it was
# told.
tries=0
until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "with_accessibility: the accessibility bus did not start" >&2; exit 1; }
  sleep 0.1
done
exec "$@"
