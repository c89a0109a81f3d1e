#!/usr/bin/env bash
# Checks the direction of the includes between the folders of src/core and
# fails, naming each offending file and include. An area may include itself
# and the areas below it, in this order from the bottom:
#
#   studio, footage (with packages), indexing, search, people, labels, sync,
#   coverage, selects, stacks, diagnostics
#
# An area's state header (<area>/*_state.h) counts with studio at the bottom:
# the studio holds the states behind their declarations, and an area's
# operations include the states they use. An arrow that must run the other
# way goes through a callback or an interface owned by the lower area.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src/core"

order=(studio footage:packages indexing search people labels sync coverage selects stacks diagnostics)
declare -A rank
for i in "${!order[@]}"; do
  IFS=: read -ra areas <<<"${order[$i]}"
  for area in "${areas[@]}"; do rank[$area]=$i; done
done

# Arrows that ran upward when the check came (the indexer ones hid behind
# studio.h before); each is to be turned around,
# and none may be added. Remove a line once its include is gone.
known=(
  "coverage/moment_lookup.cpp stacks/stack_commands.h"
  "coverage/moment_rows.cpp stacks/stack_commands.h"
  "footage/add_media.cpp indexing/backfills.h"
  "footage/add_media.cpp indexing/indexer.h"
  "footage/add_media.cpp indexing/work_queues.h"
  "footage/archive_proposals.cpp indexing/backfills.h"
  "footage/archive_proposals.cpp indexing/indexer.h"
  "footage/archive_proposals.cpp indexing/work_queues.h"
  "footage/followed_folders.cpp indexing/indexer.h"
  "footage/indexing_queue.h indexing/index_event.h"
  "footage/indexing_report.cpp indexing/indexer.h"
  "footage/indexing_report.cpp indexing/pausing.h"
  "footage/indexing_report.cpp indexing/progress.h"
  "footage/indexing_report.h indexing/index_event.h"
  "footage/move_clips.cpp indexing/indexer.h"
  "footage/move_clips.cpp indexing/shot_labelling.h"
  "footage/proxy_commands.cpp indexing/indexer.h"
  "footage/proxy_commands.cpp indexing/proxy_stage.h"
  "indexing/indexer.h labels/shot_labeler.h"
  "indexing/keyframe_features.h labels/shot_labeler.h"
  "indexing/shot_labelling.h labels/shot_labeler.h"
  "indexing/speaker_stage.cpp people/diarizer.h"
  "search/search_pipeline.cpp people/speakers_commands.h"
  "selects/cull.cpp stacks/range_commands.h"
  "selects/make_stacks.cpp stacks/range_commands.h"
  "selects/make_stacks.cpp stacks/select_outcomes.h"
  "selects/make_stacks.cpp stacks/stack_commands.h"
  "selects/set_range.cpp stacks/range_commands.h"
  "selects/set_range.cpp stacks/select_outcomes.h"
  "selects/set_range.cpp stacks/stack_commands.h"
  "studio/backups.cpp footage/caller_path.h"
  "studio/command_runner.cpp diagnostics/usage_sending.h"
  "studio/command_runner.cpp indexing/indexer.h"
  "studio/failed_clips.cpp footage/reachability.h"
  "studio/failed_clips.cpp indexing/indexer.h"
  "studio/failed_clips.cpp indexing/work_queues.h"
  "studio/index_events.cpp indexing/indexer.h"
  "studio/index_events.cpp indexing/movement_backfill.h"
  "studio/index_events.cpp labels/rules_sweep.h"
  "studio/index_events.cpp people/people_sweep.h"
  "studio/index_events.cpp search/index_loader.h"
  "studio/index_events.cpp search/index_refresh.h"
  "studio/index_events.cpp search/rerank_frames.h"
  "studio/index_events.cpp selects/preparation.h"
  "studio/index_events.cpp sync/sync_commands.h"
  "studio/index_events.h indexing/index_event.h"
  "studio/resume_indexing.cpp footage/indexing_queue.h"
  "studio/resume_indexing.cpp footage/moved_drives.h"
  "studio/resume_indexing.cpp footage/reachability.h"
  "studio/resume_indexing.cpp indexing/backfills.h"
  "studio/resume_indexing.cpp indexing/indexer.h"
  "studio/resume_indexing.cpp indexing/movement_backfill.h"
  "studio/resume_indexing.cpp indexing/work_queues.h"
  "studio/resume_indexing.cpp people/face_work.h"
  "studio/resume_indexing.cpp sync/sync_commands.h"
  "studio/studio.cpp footage/clip_access.h"
  "studio/studio.cpp footage/volume_identity.h"
  "studio/studio.cpp indexing/indexer.h"
  "studio/studio.cpp indexing/progress.h"
  "studio/studio_location.cpp footage/volume_identity.h"
  "studio/warm_up.cpp footage/search_scope.h"
  "studio/warm_up.cpp search/index_loader.h"
  "studio/warm_up.cpp search/projects_in_scope.h"
)
declare -A allowed
for arrow in "${known[@]}"; do allowed[$arrow]=1; done

status=0
while IFS=: read -r file include; do
  from=${file%%/*}
  to=${include%%/*}
  [[ -v rank[$from] ]] || { echo "check_core_layers: $file is in no area of the order" >&2; status=1; continue; }
  [[ -v rank[$to] ]] || { echo "check_core_layers: $file includes core/$include, in no area of the order" >&2; status=1; continue; }
  [[ $include == */*_state.h ]] && continue
  ((rank[$to] <= rank[$from])) && continue
  if [[ -v allowed["$file $include"] ]]; then
    unset 'allowed["$file $include"]'
    continue
  fi
  echo "check_core_layers: src/core/$file includes core/$include, an area above its own" >&2
  status=1
done < <(grep -rHoE --include='*.h' --include='*.cpp' '^#include "core/[a-z_]+/[^"]+"' . |
           sed -E 's|^\./||; s|:#include "core/|:|; s|"$||')

for arrow in "${!allowed[@]}"; do
  echo "check_core_layers: src/core/${arrow% *} no longer includes core/${arrow#* }: take it off the known arrows"
done
((status == 0)) && echo "check_core_layers: the includes between the areas of src/core run downward"
exit $status
