#!/usr/bin/env bash
# Checks the direction of the includes between the floors of src/app and
# fails, naming each offending file and include. A floor may include itself
# and the floors below it, in this order from the bottom:
#
#   kit, link, keys, settings, viewer, search, labels, people, library,
#   drawer, coverage, browse, then the window, itself in floors: main_window,
#   . (the files at the top of src/app), shell, launch, entry
#
# The kit holds the shared controls, which know no area; the link carries the
# studio's commands and answers; each area builds on those below it; only the
# window puts the areas together. An area reaches one above it through a host
# interface of its own, which the window implements. Inside the window the
# main view and its flows come first, then the window that holds the work
# area and the library (the files at the top), then the menus that act on
# that window, then the app delegate that owns menus and windows, then the
# program's entry. Two folders that include each other both ways fail too,
# whatever their floors.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src/app"

order=(kit link keys settings viewer search labels people library drawer coverage browse main_window . shell launch entry)
declare -A rank
for i in "${!order[@]}"; do
  IFS=: read -ra floors <<<"${order[$i]}"
  for floor in "${floors[@]}"; do rank[$floor]=$i; done
done

# The upward includes that only a host interface can remove, as file:include
# (both under src/app). This list only shrinks: a new upward include fails,
# and so does an entry here that no longer occurs.
exceptions=()
declare -A excepted
for exception in "${exceptions[@]}"; do excepted[$exception]=0; done

status=0
declare -A arrows
while IFS=: read -r file include; do
  # The files at the top of src/app are the window's.
  from=. to=.
  [[ $file == */* ]] && from=${file%%/*}
  [[ $include == */* ]] && to=${include%%/*}
  [[ $from == "$to" ]] || arrows[$from:$to]=$file:$include
  [[ -v rank[$from] ]] || { echo "check_app_layers: src/app/$file is in no floor of the order" >&2; status=1; continue; }
  [[ -v rank[$to] ]] || { echo "check_app_layers: src/app/$file includes app/$include, in no floor of the order" >&2; status=1; continue; }
  ((rank[$to] <= rank[$from])) && continue
  if [[ -v excepted[$file:$include] ]]; then
    excepted[$file:$include]=1
    continue
  fi
  echo "check_app_layers: src/app/$file includes app/$include, a floor above its own" >&2
  status=1
done < <(grep -rHoE --include='*.h' --include='*.cpp' '^#include "app/[^"]+"' . |
           sed -E 's|^\./||; s|:#include "app/|:|; s|"$||')

for arrow in "${!arrows[@]}"; do
  back=${arrow#*:}:${arrow%%:*}
  [[ -v arrows[$back] && $arrow < $back ]] || continue
  echo "check_app_layers: ${arrow%%:*} and ${arrow#*:} include each other (src/app/${arrows[$arrow]%%:*} and src/app/${arrows[$back]%%:*})" >&2
  status=1
done

for exception in "${!excepted[@]}"; do
  ((excepted[$exception])) && continue
  echo "check_app_layers: the exception $exception no longer occurs; drop it from the list" >&2
  status=1
done

((status == 0)) && echo "check_app_layers: the includes between the floors of src/app run downward (${#exceptions[@]} exceptions)"
exit $status
