#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/stack.h"
#include "domain/time/time_range.h"

namespace tarnix {

class Studio;

// The answer the cull pass takes for one shot.
enum class CullDecision { keep, reject, skip };

inline constexpr std::array<CullDecision, 3> allCullDecisions{CullDecision::keep, CullDecision::reject,
                                                              CullDecision::skip};

// "keep", "reject" and "skip"; any other text is no decision.
std::string_view toText(CullDecision decision);
std::optional<CullDecision> cullDecisionFromText(std::string_view text);

// "set_seen", undone as "Mark Seen" or "Mark Unseen": marks the shots seen
// or unseen in the store and in the search index, which the query "seen:"
// reads. An empty list runs nothing; shots that all have the mark already
// are timed but change nothing and register no step. Throws the store's
// error, having changed nothing.
void setSeen(Studio& studio, const std::vector<ShotID>& shots, bool seen);

// "cull_shot": answers one shot of a cull pass, then marks it and its takes
// seen. Keep adds the shot (over the range, else its whole length) at the
// end of the stack as the editor's own select, through the timed step
// "add_range", and returns it; reject rejects the shot and its takes; skip
// only marks them. Whatever the nested steps register is one undo step
// named after the decision ("Keep", "Reject", "Skip"), also when one of them
// fails part-way. Throws StudioError keepNeedsStack (untimed) for a keep
// without a stack, unknownShot for a keep of a shot with no row, emptyRange
// for a kept range with nothing left inside the clip, and the store's error.
std::optional<Range> cullShot(Studio& studio, ShotID shot, CullDecision decision, std::optional<StackID> stack,
                              std::optional<TimeRange> range, const std::vector<ShotID>& takes);

} // namespace tarnix
