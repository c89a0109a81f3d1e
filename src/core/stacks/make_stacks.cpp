#include "core/stacks/make_stacks.h"

#include <algorithm>
#include <unordered_set>

#include "core/coverage/coverage_sheet.h"
#include "core/coverage/found_groups.h"
#include "core/search/reject_commands.h"
#include "core/search/search_index.h"
#include "core/selects/stack_plan.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/select_outcomes.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "core/sync/syncing_state.h"
#include "domain/base/text.h"
#include "store/moments.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// What one run changed, kept by its undo step and nowhere else.
struct MakeStacksRecord {
    std::vector<KeptRange> replaced; // complete, in deletion order
    std::vector<KeptRange> made; // as written, in insertion order
    std::vector<Stack> created;
    std::vector<StackID> adopted; // existing stacks given a chapter
    std::vector<std::pair<StackID, std::string>> oldNames;
    std::vector<std::pair<StackID, std::string>> newChapters;
    std::vector<std::pair<StackID, std::string>> newNames;
};

// A candidate with the in and out its clip allows, worked out before the
// run writes anything.
struct CheckedPick {
    StackCandidate candidate;
    TimeRange bounds;
};

struct CheckedStack {
    PlannedStack planned;
    std::vector<CheckedPick> picks; // in recorded order
};

// The selects of an earlier run that this one takes out: those of the
// selected moments, and without a list also those whose moment the project
// no longer has. A hidden row keeps its pack key, so the selects of a
// moment taken off the sheet stay.
std::vector<Range> replaceableRanges(Studio& studio, const Coverage& sheet, const RowSelection& selection) {
    std::unordered_set<std::string> packKeys;
    for (const MomentRow& row : moments(*studio.store, sheet.project))
        if (row.packKey) packKeys.insert(*row.packKey);
    std::unordered_set<std::string> rowKeys;
    for (const MomentCoverage& row : sheet.rows) rowKeys.insert(row.moment.key);
    std::unordered_set<std::string> selectedKeys;
    for (const MomentCoverage& row : selection.rows) selectedKeys.insert(row.moment.key);

    std::vector<Range> replaced;
    for (const Range& range : momentRanges(*studio.store, sheet.project)) {
        const std::string& moment = *range.moment;
        const bool gone =
            !selection.keys && !foundGroupNumber(moment) && !rowKeys.contains(moment) && !packKeys.contains(moment);
        if (selectedKeys.contains(moment) || gone) replaced.push_back(range);
    }
    // Highest position first, so that each deletion leaves the positions of
    // those still to go as they were read.
    std::stable_sort(replaced.begin(), replaced.end(),
                     [](const Range& a, const Range& b) { return a.position > b.position; });
    return replaced;
}

std::vector<CheckedStack> checkedPlan(Studio& studio, const Coverage& sheet, const RowSelection& selection) {
    const RecordedClock clock(searchIndex(studio), sheet.project, studio.sync.syncByClip);
    std::vector<CheckedStack> plan;
    for (PlannedStack& planned : planStacks(sheet.chapters, selection.rows)) {
        std::vector<StackCandidate> candidates = stackCandidates(planned);
        if (candidates.empty()) continue;
        clock.sort(candidates, planned);
        CheckedStack checked{std::move(planned), {}};
        for (StackCandidate& candidate : candidates) {
            const auto [in, out] =
                checkRange(studio, candidate.pick.shot.id, candidate.pick.range.start, candidate.pick.range.end);
            checked.picks.push_back(CheckedPick{std::move(candidate), TimeRange{in, out}});
        }
        plan.push_back(std::move(checked));
    }
    return plan;
}

bool overlapsAny(const std::vector<Range>& ranges, const MomentPick& pick) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const Range& range) {
        return range.shotID == pick.shot.id && range.range.overlaps(pick.range);
    });
}

// The stack a planned stack's selects go to: the one holding its part of
// the day, else an empty chapterless stack of its name, else the lone empty
// "Selects" stack of a fresh project, else a new one. The working list
// takes what is made or renamed.
Stack targetStack(StudioStore& store, ProjectID project, const PlannedStack& planned, std::vector<Stack>& working,
                  MakeStacksRecord& record) {
    for (const Stack& stack : working)
        if (stack.chapter == planned.key) return stack;
    const std::string name = lowercased(planned.name);
    for (Stack& stack : working) {
        if (stack.chapter || lowercased(stack.name) != name) continue;
        // Only the first chapterless stack of the name is looked at.
        if (!ranges(store, stack.id).empty()) break;
        setStackChapter(store, stack.id, planned.key);
        stack.chapter = planned.key;
        record.adopted.push_back(stack.id);
        record.newChapters.emplace_back(stack.id, planned.key);
        return stack;
    }
    if (working.size() == 1 && record.created.empty() && record.adopted.empty()) {
        Stack& lone = working.front();
        if (!lone.chapter && lone.name == "Selects" && ranges(store, lone.id).empty()) {
            renameStack(store, lone.id, planned.name);
            setStackChapter(store, lone.id, planned.key);
            record.oldNames.emplace_back(lone.id, lone.name);
            record.adopted.push_back(lone.id);
            record.newChapters.emplace_back(lone.id, planned.key);
            record.newNames.emplace_back(lone.id, planned.name);
            lone.name = planned.name;
            lone.chapter = planned.key;
            return lone;
        }
    }
    const Stack made = insertStack(store, project, planned.name, planned.key);
    record.created.push_back(made);
    working.push_back(made);
    return made;
}

// Deletes the replaced selects and writes the planned ones; the stacks the
// run filled, in plan order.
std::vector<Stack> writePlan(StudioStore& store, ProjectID project, const std::vector<CheckedStack>& plan,
                             MakeStacksRecord& record) {
    for (const KeptRange& range : record.replaced) deleteRange(store, range.select.id);
    std::vector<Stack> working = stacks(store, project);
    std::vector<Stack> filled;
    for (const CheckedStack& checked : plan) {
        const Stack target = targetStack(store, project, checked.planned, working, record);
        filled.push_back(target);
        // Selects written in this loop are not looked at: the candidates
        // are of different shots already.
        const std::vector<Range> existing = ranges(store, target.id);
        for (const CheckedPick& pick : checked.picks) {
            if (overlapsAny(existing, pick.candidate.pick)) continue;
            const Shot& shot = pick.candidate.pick.shot;
            record.made.push_back(KeptRange{insertRange(store, target.id, shot.id, pick.bounds, std::nullopt,
                                                        pick.candidate.moment.key, pick.candidate.pick.why),
                                            placeOf(shot)});
        }
    }
    return filled;
}

std::vector<SelectMoment> selectMoments(const std::vector<KeptRange>& ranges) {
    std::vector<SelectMoment> moments;
    for (const KeptRange& range : ranges) moments.emplace_back(range.select.id, range.select.moment);
    return moments;
}

// The shots whose "in a stack" flag the selects' writes changed, each once.
class TouchedShots {
public:
    void add(const Range& range) {
        if (seen_.insert(range.shotID).second) shots_.push_back(range.shotID);
    }
    void add(const std::optional<Range>& range) {
        if (range) add(*range);
    }
    const std::vector<ShotID>& shots() const { return shots_; }

private:
    std::vector<ShotID> shots_;
    std::unordered_set<ShotID> seen_;
};

// Deleting in this order leaves the positions of those still to go as they
// were read.
std::vector<KeptRange> highestFirst(std::vector<KeptRange> ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const KeptRange& a, const KeptRange& b) { return a.select.position > b.select.position; });
    return ranges;
}

// Undo puts the project's stacks and selects back as they were before the
// run, the replaced selects under their ids and at their places; redo makes
// the run's changes again under the same ids, each select at its clip times
// on the shot that holds it then. Each is one transaction and throws the
// store's error having changed nothing.
void undoMakeStacks(Studio& studio, const MakeStacksRecord& record) {
    StudioStore& store = *studio.store;
    TouchedShots touched;
    store.transaction([&] {
        for (auto made = record.made.rbegin(); made != record.made.rend(); ++made)
            touched.add(deleteRange(store, made->select.id));
        for (const Stack& stack : record.created) deleteStack(store, stack.id);
        for (const StackID stack : record.adopted) setStackChapter(store, stack, std::nullopt);
        for (const auto& [stack, name] : record.oldNames) renameStack(store, stack, name);
        for (const Range& range : restoreRanges(store, record.replaced)) touched.add(range);
    });
    refreshShotFlags(studio, touched.shots());
}

void redoMakeStacks(Studio& studio, const MakeStacksRecord& record) {
    StudioStore& store = *studio.store;
    TouchedShots touched;
    store.transaction([&] {
        for (const KeptRange& range : highestFirst(record.replaced)) touched.add(deleteRange(store, range.select.id));
        for (const Stack& stack : record.created) restoreStack(store, stack, {});
        for (const StackID stack : record.adopted) {
            for (const auto& [id, chapter] : record.newChapters)
                if (id == stack) setStackChapter(store, stack, chapter);
            for (const auto& [id, name] : record.newNames)
                if (id == stack) renameStack(store, stack, name);
        }
        for (const Range& range : restoreRanges(store, record.made)) touched.add(range);
    });
    refreshShotFlags(studio, touched.shots());
}

} // namespace

MakeStacksReport makeStacks(Studio& studio, ProjectID project, const std::optional<std::vector<std::string>>& moments,
                            const CoverageOptions& options) {
    const std::optional<std::string> detail = moments ? std::optional(std::to_string(moments->size())) : std::nullopt;
    return runCommand(studio, "make_stacks", detail,
                      [&] { return writeStacks(studio, coverage(studio, project, options), moments); });
}

MakeStacksReport writeStacks(Studio& studio, const Coverage& sheet,
                             const std::optional<std::vector<std::string>>& moments) {
    const RowSelection selection = selectRows(studio, sheet, moments);
    MakeStacksRecord record;
    record.replaced = keptRanges(*studio.store, replaceableRanges(studio, sheet, selection));
    // Every pick is checked before the first write, and the writes are one
    // transaction: a failure leaves the earlier selects where they were,
    // never deleted without an undo step.
    const std::vector<CheckedStack> plan = checkedPlan(studio, sheet, selection);
    StudioStore& store = *studio.store;
    std::vector<Stack> filled;
    store.transaction([&] { filled = writePlan(store, sheet.project, plan, record); });
    TouchedShots touched;
    for (const auto* list : {&record.replaced, &record.made})
        for (const KeptRange& range : *list) touched.add(range.select);

    recordOutcome(studio, PrepOutcome::replaced, selectMoments(record.replaced));
    recordOutcome(studio, PrepOutcome::made, selectMoments(record.made));
    refreshShotFlags(studio, touched.shots());
    registerUndo(studio, UndoStep{"Make Stacks",
                                  [&studio, record] { undoMakeStacks(studio, record); },
                                  [&studio, record] { redoMakeStacks(studio, record); },
                                  {},
                                  {}});
    stacksChanged(studio);

    MakeStacksReport report{filled, static_cast<std::int64_t>(record.made.size()), 0};
    for (const Stack& stack : filled)
        for (const Range& range : ranges(store, stack.id))
            if (!range.moment) ++report.kept;
    return report;
}

} // namespace tarnix
