#!/usr/bin/env bash
# Fails when the units of src/app/main_window, or of src/app/search, include
# each other in a loop, naming each loop's units and the includes that close
# it.
#
# A unit is a header and its sources: x.h and x.cpp, and a source with no
# header of its own joins the unit of the first header of its folder it
# includes (main_view_studio.cpp implements main_view_controller.h). Unit A
# depends on unit B when a file of A includes a header of B. Two units are in
# one loop when each reaches the other along those dependencies, whatever the
# number of steps between them: a loop means that neither can be built,
# tested or understood without the other. The work area's topics, flows and
# host links take the pieces they use and the work area's surface
# (work_surface.h), never main_view_controller.h, which is what keeps them out
# of a loop with the work area that makes them. The search area's flows
# share their constants through search_flow.h, which includes none of them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# check <folder>: the folder's loops, told on standard error; fails if any.
check() {
  local folder=$1
  cd "$root/src/app/$folder"

  declare -A unit
  for header in *.h; do unit[$header]=${header%.h}; done
  for source in *.cpp; do
    if [[ -f ${source%.cpp}.h ]]; then
      unit[$source]=${source%.cpp}
    else
      first=$(grep -m1 -oE "^#include \"app/$folder/[^\"]+\.h\"" "$source" | sed -E 's|.*/||; s|\.h"$||' || true)
      unit[$source]=${first:-${source%.cpp}}
    fi
  done

  # The dependencies, as "a b" lines.
  declare -A depends
  for file in "${!unit[@]}"; do
    while read -r included; do
      [[ -n $included && -v unit[$included] ]] || continue
      from=${unit[$file]} to=${unit[$included]}
      [[ $from == "$to" ]] || depends[$from]+=" $to"
    done < <(grep -oE "^#include \"app/$folder/[^\"]+\"" "$file" | sed -E 's|.*/||; s|"$||')
  done

  # What each unit reaches, by a walk from it.
  declare -A reaches
  for start in $(printf '%s\n' "${unit[@]}" | sort -u); do
    declare -A seen=()
    queue=(${depends[$start]:-})
    while ((${#queue[@]})); do
      next=${queue[0]}
      queue=("${queue[@]:1}")
      [[ -v seen[$next] ]] && continue
      seen[$next]=1
      queue+=(${depends[$next]:-})
    done
    reaches[$start]=" ${!seen[*]} "
    unset seen
  done

  # Each loop once, as the sorted names of the units in it.
  declare -A loops
  for one in "${!reaches[@]}"; do
    members=()
    for other in "${!reaches[@]}"; do
      [[ ${reaches[$one]} == *" $other "* && ${reaches[$other]} == *" $one "* ]] && members+=("$other")
    done
    ((${#members[@]})) && loops[$(printf '%s\n' "${members[@]}" | sort | tr '\n' ' ')]=1
  done

  local status=0
  for loop in "${!loops[@]}"; do
    echo "check_unit_loops: src/app/$folder: ${loop% } include each other in a loop, closed by:" >&2
    for member in $loop; do
      for to in ${depends[$member]:-}; do
        [[ " $loop" == *" $to "* ]] && echo "check_unit_loops:   $member includes $to" >&2
      done
    done
    status=1
  done
  ((status == 0)) && echo "check_unit_loops: no units of src/app/$folder include each other in a loop"
  return $status
}

status=0
for folder in main_window search; do
  (check "$folder") || status=1
done
exit $status
