/*
 * Adds the moments a written brief asks for to a project. The shipped moments and the project's
 * own rows are merged into one list, the text is parsed against it, and each line then becomes a
 * new row, a changed row or no write at all. All writes happen inside a single named edit, and the
 * answer has one moment per line, in the order of the brief.
 */
#include "core/coverage/briefs.h"

#include <algorithm>
#include <string>

#include "core/coverage/moment_lookup.h"
#include "core/studio/command_runner.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "domain/coverage/brief.h"
#include "domain/coverage/moment_pack.h"
#include "store/labels.h"
#include "store/moments.h"
#include "store/people.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// What a brief's lines are matched against: the shipped moments with the
// project's edits applied (hidden ones too, so a brief can bring one
// back), then its visible own rows.
std::vector<Moment> knownMoments(std::vector<Moment> shipped, const std::vector<MomentRow>& rows) {
    for (Moment& moment : shipped) {
        // A row with a pack key is an edit of that shipped moment and replaces its values here;
        // the loop below skips it, so the moment is not listed twice.
        const auto edit =
            std::find_if(rows.begin(), rows.end(), [&](const MomentRow& row) { return row.packKey == moment.key; });
        if (edit == rows.end()) continue;
        moment.name = edit->name;
        moment.query = edit->query;
        moment.policy = edit->policy;
        if (edit->chapter) moment.chapter = edit->chapter;
    }
    for (const MomentRow& row : rows)
        if (!row.packKey && !row.hidden)
            shipped.push_back({MomentPack::ownID(row.id), row.name, row.query, row.chapter, row.policy, std::nullopt});
    return shipped;
}

// Writes what one line asks and answers the moment it stands for.
Moment applyLine(StudioStore& store, MomentLookup& lookup, const BriefLine& line, std::int64_t& position) {
    // A line without a key, or with one the lookup does not hold, becomes a moment of the
    // project's own.
    const auto known = line.fold ? lookup.moments.find(*line.fold) : lookup.moments.end();
    if (known == lookup.moments.end()) {
        MomentRow row = ownRowOf(lookup.project, line);
        // Only new rows use up a position: if the next is 7, two unknown lines with a known one
        // between them get 7 and 8.
        row.position = position++;
        row = putMomentRow(store, lookup, row);
        return {momentKey(row), row.name, row.query, row.chapter, row.policy, std::nullopt};
    }
    Moment moment = known->second;
    if (line.limit) moment.policy.limit = *line.limit;
    if (moment.isOwn()) {
        const auto row = lookup.rows.find(moment.key);
        // An own row is written only when the line gives a count that differs from the stored one;
        // asking for 3 where 3 is stored changes nothing.
        if (row != lookup.rows.end() && line.limit && row->second.policy.limit != *line.limit) {
            MomentRow changed = row->second;
            changed.policy.limit = *line.limit;
            putMomentRow(store, lookup, changed);
        }
        return moment;
    }
    const bool overridden = lookup.rows.contains(moment.key);
    // A shipped moment named again without a count stays as the pack has it.
    if (!overridden && !line.limit) return moment;
    MomentRow row = *lookup.editable(moment.key);
    // Naming a hidden moment brings it back even without a count, since a hidden one has a row and
    // so gets past the check above.
    row.hidden = false;
    if (line.limit) row.policy.limit = *line.limit;
    putMomentRow(store, lookup, row);
    return moment;
}

} // namespace

std::vector<Moment> addBrief(Studio& studio, ProjectID project, std::string_view text) {
    return runCommand(studio, "add_brief", std::string{}, [&] {
        existingProject(studio, project);
        StudioStore& store = *studio.store;
        auto [chapters, shipped] = MomentPack::resolve(activeLabels(store, project).packs);
        // The rows as they were before the edit; the parsing, the lookup and finishMomentEdit all
        // work from this one reading.
        const std::vector<MomentRow> before = moments(store, project);
        Brief::Context context{knownMoments(std::move(shipped), before), std::move(chapters), {}};
        for (const Person& person : people(store)) context.people.push_back(person.name);
        const std::vector<BriefLine> lines = Brief::parse(text, context);
        std::vector<Moment> answer;
        // A brief that yields no lines returns before an edit is opened.
        if (lines.empty()) return answer;
        finishMomentEdit(studio, "Add Brief", project, before, [&] {
            // The answer lives outside this body, so it is emptied first; the lookup and the
            // position are likewise made anew on each run.
            answer.clear();
            MomentLookup lookup(project, before, context.moments);
            std::int64_t position = nextMomentPosition(store, project);
            for (const BriefLine& line : lines) answer.push_back(applyLine(store, lookup, line, position));
        });
        return answer;
    });
}

} // namespace tarnix
