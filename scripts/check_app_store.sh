#!/usr/bin/env bash
# Fails, naming each file and include, where a file of src/app includes a
# header of src/store: the windows read and write through core's commands,
# never the store. The app's include view cannot refuse such an include by
# itself while core's headers that the windows include still include store
# headers; the build runs this check before it compiles the windows.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src/app"

if found=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?store/' .); then
  while IFS=: read -r file line text; do
    echo "check_app_store: src/app/${file#./}:$line includes the store (${text//[[:space:]]/ }); call core's command instead" >&2
  done <<<"$found"
  exit 1
fi
echo "check_app_store: no file of src/app includes the store"
