#!/usr/bin/env bash
# Checks the includes between the folders of src/app and fails, naming each
# offending file and include. The folders fall in three kinds:
#
#   the shared floors, from the bottom: kit, link, keys, pieces
#   the areas: settings, viewer, search, labels, people, library, drawer,
#     coverage, browse
#   the window, itself in floors, from the bottom: main_window, . (the files
#     at the top of src/app), shell, launch, entry
#
# A shared floor includes itself and the shared floors below it. An area
# includes its own folder and the shared floors, and another area's file only
# where the list below names it. A floor of the window includes itself, the
# floors of the window below it, the areas and the shared floors.
#
# The kit holds the shared controls, which know no area; the link carries the
# studio's commands and answers; the keys hold the keymap and what reads it;
# the pieces are the shared parts that need the link or the keys (thumbnails,
# drags of shots, the empty panel). An area builds on those alone, so that it
# can be built, tested and understood without the others; an area reaches the
# window, and through it the other areas, by a host interface of its own,
# which the window implements. Only the window puts areas together. Inside it
# the main view and its flows come first, then the window that holds the work
# area and the library (the files at the top), then the menus that act on
# that window, then the app delegate that owns menus and windows, then the
# program's entry. Two folders that include each other both ways fail too,
# whatever their kinds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src/app"

shared=(kit link keys pieces)
areas=(settings viewer search labels people library drawer coverage browse)
window=(main_window . shell launch entry)

# What an area includes beyond its own folder and the shared floors, as
# area:include (the include under src/app), each with its reason. An entry
# that no longer occurs fails, so the list says what the tree needs.
allowed=(
  # The scope, in search, works out the status that the library's project
  # rows show: the type they hand over, no controller.
  library:search/project_status.h
)

declare -A kind rank
for i in "${!shared[@]}"; do kind[${shared[$i]}]=shared rank[${shared[$i]}]=$i; done
for area in "${areas[@]}"; do kind[$area]=area; done
for i in "${!window[@]}"; do kind[${window[$i]}]=window rank[${window[$i]}]=$i; done
declare -A allowedUsed
for entry in "${allowed[@]}"; do allowedUsed[$entry]=0; done

status=0
declare -A arrows
while IFS=: read -r file include; do
  # The files at the top of src/app are the window's.
  from=. to=.
  [[ $file == */* ]] && from=${file%%/*}
  [[ $include == */* ]] && to=${include%%/*}
  [[ $from == "$to" ]] && continue
  arrows[$from:$to]=$file:$include
  [[ -v kind[$from] ]] || { echo "check_app_layers: src/app/$file is in no folder of the lists" >&2; status=1; continue; }
  [[ -v kind[$to] ]] || { echo "check_app_layers: src/app/$file includes app/$include, in no folder of the lists" >&2; status=1; continue; }
  case ${kind[$from]}:${kind[$to]} in
    shared:shared) ((rank[$to] < rank[$from])) && continue ;;
    area:shared | window:shared | window:area) continue ;;
    window:window) ((rank[$to] < rank[$from])) && continue ;;
    area:area)
      if [[ -v allowedUsed[$from:$include] ]]; then
        allowedUsed[$from:$include]=1
        continue
      fi
      echo "check_app_layers: src/app/$file includes app/$include, another area's file that the list does not allow" >&2
      status=1
      continue
      ;;
  esac
  case ${kind[$from]} in
    shared) why="a shared floor includes only the shared floors below it" ;;
    area) why="an area reaches the window only through its host interface" ;;
    window) why="a floor of the window includes only the floors below it" ;;
  esac
  echo "check_app_layers: src/app/$file includes app/$include; $why" >&2
  status=1
done < <(grep -rHoE --include='*.h' --include='*.cpp' '^#include "app/[^"]+"' . |
           sed -E 's|^\./||; s|:#include "app/|:|; s|"$||')

# The work area's insides (its widgets, flows and hooks) are open only to
# main_window/ itself; the window above goes through the work area's face.
# The tests' probe reaches them too, but it lives under tests/, not here.
while IFS=: read -r file _; do
  [[ $file == main_window/* ]] && continue
  echo "check_app_layers: src/app/$file includes app/main_window/work_area_inside.h; only main_window/ reaches the work area's insides" >&2
  status=1
done < <(grep -rHE --include='*.h' --include='*.cpp' '^#include "app/main_window/work_area_inside\.h"' . | sed -E 's|^\./||')

for arrow in "${!arrows[@]}"; do
  back=${arrow#*:}:${arrow%%:*}
  [[ -v arrows[$back] && $arrow < $back ]] || continue
  echo "check_app_layers: ${arrow%%:*} and ${arrow#*:} include each other (src/app/${arrows[$arrow]%%:*} and src/app/${arrows[$back]%%:*})" >&2
  status=1
done

for entry in "${!allowedUsed[@]}"; do
  ((allowedUsed[$entry])) && continue
  echo "check_app_layers: the allowed include $entry no longer occurs; drop it from the list" >&2
  status=1
done

((status == 0)) &&
  echo "check_app_layers: the areas include the shared floors and no other area but as the list allows (${#allowed[@]} entries); the rest runs downward"
exit $status
