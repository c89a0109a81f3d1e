#include "core/stacks/range_commands.h"

#include <exception>

#include "core/footage/existing_footage.h"
#include "core/search/feedback_commands.h"
#include "core/search/query_parser.h"
#include "core/search/reject_commands.h"
#include "core/stacks/select_outcomes.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "domain/base/text.h"
#include "store/clips.h"
#include "store/feedback.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// What one written change of set_range needs for its undo and redo.
struct Trim {
    RangeID range;
    TimeRange before;
    TimeRange after;
    std::optional<std::string> moment;
};

// The free text of a query, which is what feedback is kept under; none
// when nothing is left of it.
std::optional<std::string> feedbackText(const std::optional<std::string>& query) {
    if (!query) return std::nullopt;
    const std::string text(trimmedSpacesAndTabs(QueryParser::parse(*query).text));
    if (text.empty()) return std::nullopt;
    return text;
}

// Feedback only helps the ranking: an embedder or store that fails here
// must not cost the editor the select. It is given on the select's shot,
// which a read again may have replaced by the time an undo step gives it
// again.
void recordPositiveFeedback(Studio& studio, const std::string& text, const ShotPlace& place) {
    try {
        if (const std::optional<ShotID> shot = shotAtMiddle(*studio.store, place))
            recordFeedback(studio, text, *shot, true);
    } catch (const std::exception& error) {
        studio.log.error(std::string("feedback not recorded: ") + error.what());
    }
}

// Undo and redo of an add: the select goes from its stack, with its
// feedback; it comes back under its id at its place and clip times, with its
// feedback again. Throw the store's error.
void takeBackRange(Studio& studio, const KeptRange& added, const std::optional<std::string>& feedback) {
    const std::optional<Range> gone = deleteRange(*studio.store, added.select.id);
    if (feedback) {
        try {
            if (const std::optional<ShotID> shot = shotAtMiddle(*studio.store, added.place))
                deleteFeedback(*studio.store, *feedback, *shot);
        } catch (const std::exception& error) {
            studio.log.error(std::string("feedback not removed: ") + error.what());
        }
    }
    if (gone) refreshShotFlags(studio, {gone->shotID});
}

void putBackRange(Studio& studio, const KeptRange& added, const std::optional<std::string>& feedback) {
    const std::vector<Range> restored = restoreRanges(*studio.store, {added});
    if (feedback) recordPositiveFeedback(studio, *feedback, added.place);
    refreshShotFlags(studio, {restored.front().shotID});
}

} // namespace

std::pair<double, double> checkRange(Studio& studio, ShotID shot, double in, double out) {
    const std::optional<Shot> found = tarnix::shot(*studio.store, shot);
    if (!found) return {in, out};
    const std::optional<Clip> owner = clip(*studio.store, found->clipID);
    if (!owner) return {in, out};
    if (owner->kind == MediaKind::photo) return out > in ? std::pair{in, out} : std::pair{0.0, photoRangeSeconds};
    const double duration = owner->duration;
    const double heldOut = duration > 0 && duration < out ? duration : out;
    // Written so that an in that is not a number becomes 0 too.
    const double heldIn = in >= 0 ? in : 0;
    if (!(heldIn < heldOut)) throw StudioError(StudioError::Case::emptyRange);
    return {heldIn, heldOut};
}

Range addRange(Studio& studio, StackID stack, ShotID shot, double in, double out,
               const std::optional<std::string>& fromQuery) {
    return runCommand(studio, "add_range", std::nullopt, [&] {
        existingStack(studio, stack);
        const Shot on = existingShot(studio, shot);
        const auto [heldIn, heldOut] = checkRange(studio, shot, in, out);
        const KeptRange added{insertRange(*studio.store, stack, shot, TimeRange{heldIn, heldOut}, std::nullopt,
                                          std::nullopt, std::nullopt),
                              placeOf(on)};
        refreshShotFlags(studio, {shot});
        const std::optional<std::string> feedback = feedbackText(fromQuery);
        if (feedback) recordPositiveFeedback(studio, *feedback, added.place);
        registerUndo(studio, UndoStep{"Add to Stack",
                                      [&studio, added, feedback] { takeBackRange(studio, added, feedback); },
                                      [&studio, added, feedback] { putBackRange(studio, added, feedback); },
                                      {},
                                      {}});
        stacksChanged(studio);
        return added.select;
    });
}

void setRanges(Studio& studio, const std::vector<RangeChange>& changes) {
    if (changes.empty()) return;
    const std::optional<std::string> detail =
        changes.size() == 1 ? std::nullopt : std::optional(std::to_string(changes.size()));
    runCommand(studio, "set_range", detail, [&] {
        std::vector<Trim> trims;
        for (const RangeChange& change : changes) {
            const std::optional<Range> select = range(*studio.store, change.range);
            if (!select) continue;
            const auto [in, out] = checkRange(studio, select->shotID, change.in, change.out);
            const TimeRange after{in, out};
            if (after == select->range) continue;
            trims.push_back(Trim{select->id, select->range, after, select->moment});
        }
        if (trims.empty()) return;

        const std::shared_ptr<StudioStore> store = studio.store;
        // All or nothing: a failing write takes the earlier ones back, so no
        // select is left trimmed without an undo step.
        const auto trimTo = [store, trims](bool after) {
            store->transaction([&] {
                for (const Trim& trim : trims) setRangeBounds(*store, trim.range, after ? trim.after : trim.before);
                if (after) return;
                std::vector<SelectMoment> moments;
                for (const Trim& trim : trims) moments.emplace_back(trim.range, trim.moment);
                setRangeMoments(*store, moments);
            });
        };
        trimTo(true);
        std::vector<SelectMoment> trimmed;
        for (const Trim& trim : trims) trimmed.emplace_back(trim.range, trim.moment);
        recordOutcome(studio, PrepOutcome::trimmed, trimmed);
        registerUndo(studio, UndoStep{trims.size() == 1 ? "Trim" : "Trim " + std::to_string(trims.size()),
                                      [trimTo] { trimTo(false); },
                                      [trimTo] { trimTo(true); },
                                      {},
                                      {}});
        stacksChanged(studio);
    });
}

void setRange(Studio& studio, RangeID range, double in, double out) { setRanges(studio, {{range, in, out}}); }

} // namespace tarnix
