/*
 * Carries out the answers of a cull pass. One answer runs as a command that adds a range or
 * rejects shots through their own commands, then marks the shots seen, with an undo group around
 * it all. Marking seen also works alone: it writes the store first, then the search index, and
 * registers a step only when a mark changed.
 */
#include "core/stacks/cull.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/footage/existing_footage.h"
#include "core/search/reject_commands.h"
#include "core/search/shot_marks_step.h"
#include "core/stacks/range_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "domain/base/closed_set.h"
#include "store/shots.h"

namespace tarnix {

namespace {

std::string actionName(CullDecision decision) {
    switch (decision) {
    case CullDecision::keep:
        return "Keep";
    case CullDecision::reject:
        return "Reject";
    case CullDecision::skip:
        return "Skip";
    }
    return "Skip";
}

// Everything one answer registers becomes a single step under the
// decision's name, however the answer ends. An answer replayed by an undo
// or redo is already inside the step being built and opens none.
class AnswerGroup {
public:
    // Whether a group was opened is decided once and kept, so that the destructor closes exactly
    // what was begun here.
    AnswerGroup(UndoManager& manager, CullDecision decision)
        : manager_(manager), decision_(decision), open_(!manager.isUndoing() && !manager.isRedoing()) {
        if (open_) manager_.beginGroup();
    }
    ~AnswerGroup() {
        if (!open_) return;
        // Named last, after nested steps with names such as "Mark Seen" have registered, and while
        // the group is still open.
        manager_.setActionName(actionName(decision_));
        manager_.endGroup();
    }
    // A copy would end the same group a second time.
    AnswerGroup(const AnswerGroup&) = delete;
    AnswerGroup& operator=(const AnswerGroup&) = delete;

private:
    UndoManager& manager_;
    CullDecision decision_;
    bool open_;
};

} // namespace

std::string_view toText(CullDecision decision) {
    switch (decision) {
    case CullDecision::keep:
        return "keep";
    case CullDecision::reject:
        return "reject";
    case CullDecision::skip:
        return "skip";
    }
    return "skip";
}

std::optional<CullDecision> cullDecisionFromText(std::string_view text) { return caseFromText(allCullDecisions, text); }

void setSeen(Studio& studio, const std::vector<ShotID>& shots, bool seen) {
    if (shots.empty()) return;
    runCommand(studio, "set_seen", std::to_string(shots.size()), [&] {
        const std::vector<ShotMark> before = setShotSeen(*studio.store, shots, seen);
        std::unordered_map<ShotID, bool> marks;
        // Repeated ids collapse here, which is why the test below uses the size of this map: shots
        // A, A, B give two marks, not three.
        for (const ShotID shot : shots) marks[shot] = seen;
        // A shot without a row has no mark from before, and counts as changed.
        if (before.size() == marks.size() &&
            std::all_of(before.begin(), before.end(), [&](const ShotMark& mark) { return mark.on == seen; }))
            return;
        setSeenInIndex(studio, marks);
        registerUndo(studio, shotMarksStep(studio, seen ? "Mark Seen" : "Mark Unseen", before, seen, writeShotsSeen,
                                           setSeenInIndex));
        announceIndexChange(studio);
    });
}

std::optional<Range> cullShot(Studio& studio, ShotID shot, CullDecision decision, std::optional<StackID> stack,
                              std::optional<TimeRange> range, const std::vector<ShotID>& takes) {
    // The keep case dereferences the stack without a further test and relies on this one.
    if (decision == CullDecision::keep && !stack) throw StudioError(StudioError::Case::keepNeedsStack);
    return runCommand(studio, "cull_shot", std::string(toText(decision)), [&]() -> std::optional<Range> {
        const AnswerGroup group(studio.undoManager, decision);
        std::vector<ShotID> answered{shot};
        answered.insert(answered.end(), takes.begin(), takes.end());
        std::optional<Range> kept;
        switch (decision) {
        case CullDecision::keep: {
            // The argument of value_or is evaluated even when a range is given, so a shot without
            // a row throws in either case.
            const TimeRange span = range.value_or(existingShot(studio, shot).range);
            kept = addRange(studio, *stack, shot, span.start, span.end, std::nullopt);
            break;
        }
        case CullDecision::reject:
            rejectShots(studio, answered, true);
            break;
        case CullDecision::skip:
            break;
        }
        // Reached only when the step above succeeded: if adding or rejecting throws, this answer
        // marks nothing seen.
        setSeen(studio, answered, true);
        return kept;
    });
}

} // namespace tarnix
