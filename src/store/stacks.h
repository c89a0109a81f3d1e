#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/stack.h"
#include "domain/time/time_range.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix {

Stack insertStack(StudioStore& store, ProjectID project, const std::string& name,
                  const std::optional<std::string>& chapter);
void renameStack(StudioStore& store, StackID id, const std::string& name);
void setStackTarget(StudioStore& store, StackID id, std::optional<double> seconds);
void setStackChapter(StudioStore& store, StackID id, const std::optional<std::string>& chapter);
std::optional<Stack> stack(StudioStore& store, StackID id);
std::vector<Stack> stacks(StudioStore& store, ProjectID project);
void deleteStack(StudioStore& store, StackID id);
// The project's stack that took the newest select, else its newest stack;
// none for a project without stacks. A new row's id is above every id
// present, so the highest id is the newest row.
std::optional<StackID> latestStack(StudioStore& store, ProjectID project);

// A select as an undo step keeps it to write it back: the row, and where
// its shot lay, as an automatic read again of the clip may replace that shot
// before the step is taken.
struct KeptRange {
    Range select;
    ShotPlace place;

    bool operator==(const KeptRange&) const = default;
};

// The selects with where their shots lie now.
std::vector<KeptRange> keptRanges(StudioStore& store, const std::vector<Range>& selects);
// Writes deleted selects back under their ids and positions, lowest
// position first, each at its clip times on the shot of its clip that holds
// its in now (shotAt); answers them as written.
std::vector<Range> restoreRanges(StudioStore& store, const std::vector<KeptRange>& selects);
// Writes the stack and its selects back under their ids and positions.
void restoreStack(StudioStore& store, const Stack& stack, const std::vector<KeptRange>& selects);
std::vector<Range> ranges(StudioStore& store, StackID stack);
std::optional<Range> range(StudioStore& store, RangeID id);

// At the end without a position; an id given re-creates a deleted row.
Range insertRange(StudioStore& store, StackID stack, ShotID shot, TimeRange bounds,
                  std::optional<std::int64_t> position, const std::optional<std::string>& moment,
                  const std::optional<std::string>& why, std::optional<RangeID> id = std::nullopt);
void setRangeBounds(StudioStore& store, RangeID id, TimeRange bounds);
// Writes the select's bounds, moment and why over its row, on the shot of
// its clip that holds its in now; answers it as written.
Range updateRange(StudioStore& store, const KeptRange& select);
void clearRangeMoments(StudioStore& store, const std::vector<RangeID>& ranges);
void setRangeMoments(StudioStore& store, const std::vector<std::pair<RangeID, std::optional<std::string>>>& moments);
// Answers the select it deleted, none when it was gone already.
std::optional<Range> deleteRange(StudioStore& store, RangeID id);
void moveRange(StudioStore& store, RangeID id, StackID target, std::optional<std::int64_t> position);

// Moves the ranges together before the index-th of the stack's other ranges.
void reorderRanges(StudioStore& store, StackID stack, const std::vector<RangeID>& moving, std::int64_t index);

// Writes back an order read earlier; ranges of other stacks stay put.
void setRangePositions(StudioStore& store, StackID stack, const std::vector<RangeID>& order);
void reorderRange(StudioStore& store, StackID stack, std::int64_t from, std::int64_t to);

} // namespace tarnix
