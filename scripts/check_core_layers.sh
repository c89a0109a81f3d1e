#!/usr/bin/env bash
# Checks the direction of the includes between the folders of src/core and
# fails, naming each offending file and include. An area may include itself
# and the areas below it, in this order from the bottom:
#
#   studio, footage (with packages), indexing, search, people, labels, sync,
#   coverage, selects, stacks, diagnostics, service
#
# An area's state header (<area>/*_state.h) counts with studio at the bottom:
# the studio holds the states behind their declarations, and an area's
# operations include the states they use. An arrow that must run the other
# way goes through a handler held by the lower area's state, which the
# service, on top, hands over when it puts the studio together.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src/core"

order=(studio footage:packages indexing search people labels sync coverage selects stacks diagnostics service)
declare -A rank
for i in "${!order[@]}"; do
  IFS=: read -ra areas <<<"${order[$i]}"
  for area in "${areas[@]}"; do rank[$area]=$i; done
done

status=0
while IFS=: read -r file include; do
  from=${file%%/*}
  to=${include%%/*}
  [[ -v rank[$from] ]] || { echo "check_core_layers: $file is in no area of the order" >&2; status=1; continue; }
  [[ -v rank[$to] ]] || { echo "check_core_layers: $file includes core/$include, in no area of the order" >&2; status=1; continue; }
  [[ $include == */*_state.h ]] && continue
  ((rank[$to] <= rank[$from])) && continue
  echo "check_core_layers: src/core/$file includes core/$include, an area above its own" >&2
  status=1
done < <(grep -rHoE --include='*.h' --include='*.cpp' '^#include "core/[a-z_]+/[^"]+"' . |
           sed -E 's|^\./||; s|:#include "core/|:|; s|"$||')

((status == 0)) && echo "check_core_layers: the includes between the areas of src/core run downward"
exit $status
