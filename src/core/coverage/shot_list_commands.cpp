/*
 * Renders a project's coverage sheet as editable text and turns an edited text back into changes
 * to the moment rows. Both directions take their lines from currentSheet, and the edited text is
 * compared with them to make a plan. One MomentLookup is carried through every write of that plan:
 * edits first, then removals, additions and, last, places. Places must come last because they
 * refer to the keys of added rows, which are known only once those rows are stored.
 */
#include "core/coverage/shot_list_commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/coverage/coverage_sheet.h"
#include "core/coverage/coverage_state.h"
#include "core/coverage/moment_lookup.h"
#include "core/coverage/project_moments.h"
#include "core/studio/command_runner.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "domain/coverage/moment_pack.h"
#include "store/labels.h"
#include "store/moments.h"
#include "store/people.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The sheet's parts of the day, then those of the project's packs it lacks,
// so a heading can name a part the footage has not shown yet.
std::vector<ChapterDefinition> headingParts(Studio& studio, ProjectID project, const Coverage& sheet) {
    std::vector<ChapterDefinition> parts;
    for (const Chapter& chapter : sheet.chapters) parts.push_back({chapter.key, chapter.name, {}});
    // The search covers parts as it grows, so a pack's part is skipped when the sheet or an
    // earlier pack already gave that key, and the earlier name stands.
    for (ChapterDefinition& definition : MomentPack::resolve(activeLabels(*studio.store, project).packs).first)
        if (std::none_of(parts.begin(), parts.end(),
                         [&](const ChapterDefinition& part) { return part.key == definition.key; }))
            parts.push_back({std::move(definition.key), std::move(definition.name), {}});
    return parts;
}

// A shipped row keeps its words: only an own row takes the edited query.
void applyEdit(StudioStore& store, MomentLookup& lookup, const ShotList::Plan::Edit& edit) {
    std::optional<MomentRow> row = lookup.editable(edit.key);
    if (!row) return;
    row->name = edit.name;
    if (!row->packKey) row->query = edit.query;
    // A chapter or limit missing from the edit leaves the stored value alone. A limit of 0 or less
    // is stored as 1.
    if (edit.chapter) row->chapter = *edit.chapter;
    if (edit.limit) row->policy.limit = std::max<std::int64_t>(1, *edit.limit);
    putMomentRow(store, lookup, *row);
}

void place(StudioStore& store, MomentLookup& lookup, const std::string& key, std::int64_t position) {
    std::optional<MomentRow> row = lookup.editable(key);
    if (!row) return;
    row->position = position;
    putMomentRow(store, lookup, *row);
}

void applyPlan(StudioStore& store, MomentLookup& lookup, const ShotList::Plan& plan) {
    for (const ShotList::Plan::Edit& edit : plan.edits) applyEdit(store, lookup, edit);
    for (const std::string& key : plan.removes) {
        if (isOwnKey(key))
            deleteOwnMoment(store, lookup, key);
        else
            hideMoment(store, lookup, key);
    }
    // Keys are kept in the order of plan.adds, because an added slot's index counts into that
    // list.
    std::vector<std::string> added;
    for (const BriefLine& line : plan.adds)
        added.push_back(momentKey(putMomentRow(store, lookup, ownRowOf(lookup.project, line))));
    // Positions count from 1: a stored 0 is a row without a place of its own.
    if (!plan.reordered && plan.adds.empty()) return;
    // The whole order is rewritten, not just the rows that moved: slots A, new, B get positions 1,
    // 2 and 3. An added slot whose index is out of range throws from at().
    for (std::size_t i = 0; i < plan.order.size(); ++i) {
        const ShotList::Plan::Slot& slot = plan.order[i];
        place(store, lookup, slot.kind == ShotList::Plan::Slot::Kind::added ? added.at(slot.index) : slot.key,
              static_cast<std::int64_t>(i) + 1);
    }
}

} // namespace

Coverage currentSheet(Studio& studio, ProjectID project) {
    const std::vector<Moment> listed = moments(studio, project);
    // The moments are compared by value with those the kept sheet was built from, so a changed,
    // added or reordered moment leads to a new sheet.
    if (const auto last = studio.coverage.lastSheet.find(project);
        last != studio.coverage.lastSheet.end() && last->second.moments == listed)
        return last->second.sheet;
    return coverage(studio, project);
}

std::string shotList(Studio& studio, ProjectID project) {
    const Coverage sheet = currentSheet(studio, project);
    std::vector<std::pair<std::string, std::string>> parts;
    for (const Chapter& chapter : sheet.chapters) parts.emplace_back(chapter.key, chapter.name);
    return ShotList::arrange(ShotList::lines(sheet), parts);
}

ShotList::Plan setShotList(Studio& studio, ProjectID project, std::string_view text) {
    return runCommand(studio, "set_shot_list", std::nullopt, [&] {
        existingProject(studio, project);
        const Coverage sheet = currentSheet(studio, project);
        const std::vector<ChapterDefinition> parts = headingParts(studio, project, sheet);
        std::vector<std::string> names;
        for (const Person& person : people(*studio.store)) names.push_back(person.name);
        ShotList::Plan plan = ShotList::plan(text, ShotList::lines(sheet), parts, names);
        // Returning before finishMomentEdit means an unchanged text leaves no undo step.
        if (plan.isEmpty()) return plan;
        // Must be read before applyPlan writes anything: both the lookup and finishMomentEdit work
        // from the rows as they were.
        const std::vector<MomentRow> before = moments(*studio.store, project);
        MomentLookup lookup = lookUpMoments(studio, project, before);
        finishMomentEdit(studio, "Edit Shot List", project, before, [&] { applyPlan(*studio.store, lookup, plan); });
        return plan;
    });
}

} // namespace tarnix
