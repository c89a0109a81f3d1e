/*
 * Builds timelines from stored stacks and writes them out as one document. performStackExport
 * leads: it checks the destination, has stackTimelines build the timelines, makes the text, writes
 * it and then records the outcome. stackTimelines reads the stacks and their selects, gathers
 * notes for all of them at once and prepares one ProjectContext per project. A TimelineBuilder
 * then turns each stack into a timeline from that context. The contexts are complete before the
 * first timeline is built and are only read afterwards.
 */
#include "core/stacks/export_timeline.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/coverage/same_moment_shots.h"
#include "core/search/index_loader.h"
#include "core/search/ranking_options.h"
#include "core/search/search_index.h"
#include "core/selects/alternates.h"
#include "core/stacks/export_destination.h"
#include "core/stacks/export_documents.h"
#include "core/stacks/select_outcomes.h"
#include "core/studio/studio.h"
#include "core/sync/multicam_angles.h"
#include "core/sync/sync_commands.h"
#include "core/sync/syncing_state.h"
#include "domain/coverage/moment_pack.h"
#include "store/annotations.h"
#include "store/clips.h"
#include "store/moment_row.h"
#include "store/moments.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// A stack's row with its resolved selects. The project groups in stackTimelines point at these
// rather than copy them.
struct StackSelects {
    Stack stack;
    std::vector<StackItem> selects;
};

// What every stack of one project shares in an export, worked out once per
// project rather than once per stack or select.
struct ProjectContext {
    // Covers the shots of all the project's exported stacks; a shot missing here falls back to its
    // stack's own chapter.
    std::unordered_map<ShotID, std::string> chapterByShot;
    std::vector<Chapter> chapters;
    // Filled only when some select has an "own/" key, as momentName looks at these rows for no
    // other key.
    std::vector<MomentRow> ownMoments;
    std::unordered_map<std::string, std::string> foundNames;
    // Only with multicam: the project's clips and its cameras laid out by
    // clock, taken once from the index and the sync rows.
    std::vector<Clip> clips;
    // Null without multicam. With alternates as well, it shares the object their source already
    // holds instead of laying out the cameras twice.
    std::shared_ptr<const SameMoments> sameMoments;
    // Only with alternates: the index, sync rows and words they are ranked
    // from, taken once rather than by a command of their own per select.
    std::optional<AlternatesSource> alternates;
};

ProjectContext projectContext(Studio& studio, ProjectID project, const std::vector<const StackSelects*>& stacks,
                              const ExportOptions& options) {
    ProjectContext context;
    // Shots and keys may repeat here; the lookups they go to ask only whether one is present, so
    // repeats do no harm.
    std::vector<ShotID> shots;
    std::vector<std::string> keys;
    for (const StackSelects* stack : stacks)
        for (const StackItem& select : stack->selects) {
            shots.push_back(select.shot.id);
            if (select.range.moment) keys.push_back(*select.range.moment);
        }
    // This also loads the project's index, as stackTimelines passes only stacks that have selects
    // and the list is therefore not empty. The chapters read at the end depend on that load even
    // when neither option is on.
    context.chapterByShot = chapterNamesByShot(studio, shots, project);
    if (std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.starts_with("own/"); }))
        context.ownMoments = moments(*studio.store, project);
    context.foundNames = foundMomentNames(studio, keys, project);
    // Both loads come before the objects below are made, since SameMoments is built straight from
    // the search index and the studio's sync rows.
    if (options.multicam || options.alternates) {
        ensureIndexLoaded(studio, project);
        loadSyncs(studio, project);
    }
    // Stays ahead of the multicam block, which borrows the moments of this source when it is
    // there.
    if (options.alternates) context.alternates.emplace(studio, project);
    if (options.multicam) {
        context.clips = clipsIn(*studio.store, project);
        context.sameMoments = context.alternates
                                  ? context.alternates->moments
                                  : std::make_shared<const SameMoments>(searchIndex(studio), studio.sync.syncByClip);
    }
    // Read now, while the index holds the project: a later project's load
    // may leave it out.
    if (const auto found = searchIndex(studio).chapters().find(project); found != searchIndex(studio).chapters().end())
        context.chapters = found->second;
    return context;
}

std::optional<std::string> stackChapterName(const Stack& stack, const std::vector<Chapter>& chapters) {
    // No name comes back for a stack without a chapter, nor for one whose key is not among the
    // project's chapters.
    if (!stack.chapter) return std::nullopt;
    for (const Chapter& chapter : chapters)
        if (chapter.key == *stack.chapter) return chapter.name;
    return std::nullopt;
}

// Builds one stack's items in order; a run of selects with one moment key
// gets the moment's name as its section on its first select only.
class TimelineBuilder {
public:
    TimelineBuilder(Studio& studio, const ExportOptions& options, const ProjectContext& context,
                    const std::unordered_map<ShotID, std::vector<Annotation>>& notesByShot)
        : studio_(studio), options_(options), context_(context), notesByShot_(notesByShot) {}

    FCPXML::Timeline timeline(const StackSelects& stack) {
        FCPXML::Timeline timeline{stack.stack.name, {}};
        const std::optional<std::string> stackChapter = stackChapterName(stack.stack, context_.chapters);
        // Starts empty, so a first select that has a moment key opens a section.
        std::optional<std::string> previousMoment;
        for (const StackItem& select : stack.selects) {
            FCPXML::Item item;
            item.clip = select.clip;
            item.range = select.range.range;
            item.why = select.range.why;
            const std::optional<std::string>& key = select.range.moment;
            if (key) {
                // Own rows and built-in packs are asked first, and the found names only when they
                // have nothing. A key unknown to all of them leaves both moment and section empty.
                item.moment = momentName(*key, context_.ownMoments);
                if (!item.moment)
                    if (const auto found = context_.foundNames.find(*key); found != context_.foundNames.end())
                        item.moment = found->second;
                // Keys are compared, not names. Selects keyed A, A, none, A get a section on the
                // first and the fourth.
                if (previousMoment != key) item.section = item.moment;
            }
            // Set for a select without a key too; that is what ends a run and lets the same moment
            // open a new section later.
            previousMoment = key;
            if (options_.multicam) {
                // The multicam clip is asked for by the whole clip, while the angles below are
                // those found for this select's range.
                item.multicam = multicamAngles(studio_, select.clip.id, context_.clips);
                for (const Angle& angle : context_.sameMoments->sameMomentShots(select.shot.id, item.range))
                    item.angles.push_back({angle.clip, angle.range, angleName(angle.clip)});
            }
            // The angles come from the alternates' own moments, not from context_.sameMoments,
            // which is null when multicam is off. They are passed so that other cameras are not
            // offered as takes.
            if (options_.alternates)
                item.alternates = alternateSources(
                    alternatesIn(*context_.alternates, select.shot, select.clip, item.range, {}, RankingOptions{}),
                    context_.alternates->moments->sameMomentShots(select.shot.id, item.range));
            if (const auto notes = notesByShot_.find(select.shot.id); notes != notesByShot_.end())
                item.notes = exportNotes(notes->second, item.range.start, item.range.end);
            // The shot's own chapter wins over the stack's. In a stack set to one chapter, a shot
            // indexed under another keeps its own, and a shot without any takes the stack's.
            if (const auto chapter = context_.chapterByShot.find(select.shot.id);
                chapter != context_.chapterByShot.end())
                item.chapter = chapter->second;
            else
                item.chapter = stackChapter;
            timeline.items.push_back(std::move(item));
        }
        return timeline;
    }

private:
    // All four are references, so the studio, options, context and notes must outlive the builder.
    // stackTimelines makes and uses it within a single expression.
    Studio& studio_;
    const ExportOptions& options_;
    const ProjectContext& context_;
    const std::unordered_map<ShotID, std::vector<Annotation>>& notesByShot_;
};

} // namespace

std::vector<StackItem> items(Studio& studio, StackID stack) {
    StudioStore& store = *studio.store;
    std::vector<StackItem> found;
    // Clips already read, by id: ten selects from one clip read its row once.
    std::unordered_map<ClipID, Clip> clips;
    for (const Range& range : ranges(store, stack)) {
        const std::optional<Shot> itsShot = shot(store, range.shotID);
        // The remaining selects keep their order, with no gap marking the one left out.
        if (!itsShot) continue;
        auto itsClip = clips.find(itsShot->clipID);
        if (itsClip == clips.end()) {
            // A clip that is gone is asked for again at its next select.
            const std::optional<Clip> read = clip(store, itsShot->clipID);
            if (!read) continue;
            itsClip = clips.emplace(read->id, *read).first;
        }
        found.push_back({range, itsClip->second, *itsShot});
    }
    return found;
}

StackTimelines stackTimelines(Studio& studio, const std::vector<StackID>& stacks, const ExportOptions& options) {
    StudioStore& store = *studio.store;
    // Must not grow once the grouping below has begun, because byProject holds pointers to its
    // elements. An id given twice makes two entries here.
    std::vector<StackSelects> exported;
    for (const StackID id : stacks)
        if (std::optional<Stack> found = stack(store, id)) exported.push_back({std::move(*found), items(studio, id)});

    std::vector<ShotID> shots;
    std::unordered_set<ShotID> seen;
    std::vector<std::pair<ProjectID, std::vector<const StackSelects*>>> byProject;
    for (const StackSelects& stack : exported) {
        // The same test stands in the building loop below. The two must agree: a project whose
        // stacks are all empty gets no context, and contexts.at would throw for it.
        if (stack.selects.empty()) continue;
        for (const StackItem& select : stack.selects)
            if (seen.insert(select.shot.id).second) shots.push_back(select.shot.id);
        auto group = std::find_if(byProject.begin(), byProject.end(),
                                  [&](const auto& entry) { return entry.first == stack.stack.projectID; });
        if (group == byProject.end()) group = byProject.insert(byProject.end(), {stack.stack.projectID, {}});
        group->second.push_back(&stack);
    }
    // One read serves all stacks and projects, and a shot used in several stacks is asked for
    // once.
    const auto notesByShot = annotationsOfShots(store, shots);

    // A context keeps its own copy of the project's chapters, since loading the next project may
    // drop this one from the index before its timelines are built.
    std::unordered_map<ProjectID, ProjectContext> contexts;
    for (const auto& [project, projectStacks] : byProject)
        contexts.emplace(project, projectContext(studio, project, projectStacks, options));

    StackTimelines built;
    for (const StackSelects& stack : exported) {
        if (stack.selects.empty()) continue;
        const ProjectContext& context = contexts.at(stack.stack.projectID);
        built.timelines.push_back(TimelineBuilder(studio, options, context, notesByShot).timeline(stack));
        // Recorded for the same stacks that got a timeline, so the outcome logged later covers the
        // selects in the document. A stack given twice adds its selects twice.
        for (const StackItem& select : stack.selects) built.exported.emplace_back(select.range.id, select.range.moment);
    }
    return built;
}

std::vector<FCPXML::Source> alternateSources(const std::vector<Alternate>& alternates,
                                             const std::vector<Angle>& angles) {
    std::vector<FCPXML::Source> sources;
    std::int64_t number = 1;
    for (const Alternate& alternate : alternates) {
        // What is skipped here or just below uses up no number, so the names on the timeline have
        // no gaps.
        if (alternate.isCurrent || alternate.kind == Alternate::Kind::angle) continue;
        // Another camera rolling at the same moment looks like a take to the
        // take test; on the timeline it is the angle it is.
        if (std::any_of(angles.begin(), angles.end(),
                        [&](const Angle& angle) { return angle.shot.id == alternate.shot.id; }))
            continue;
        ++number;
        // The current select and angles are gone by now, so whatever is not a take is named a
        // line.
        const char* word = alternate.kind == Alternate::Kind::take ? "Take " : "Line ";
        sources.push_back({alternate.clip, alternate.range, word + std::to_string(number)});
    }
    return sources;
}

StackExport performStackExport(Studio& studio, const std::vector<StackID>& stacks, const ExportOptions& options,
                               ExportFormat format, const std::filesystem::path& destination) {
    // Refused before any work: the write checks again.
    checkDestination(destination);
    // The timelines and the text are made in memory first, so offline media or a store error is
    // thrown before the destination is written.
    const StackTimelines built = stackTimelines(studio, stacks, options);
    const std::string text =
        makeDocument(studio, [&] { return timelinesDocument(studio, format, built.timelines, options); });
    // changedClips takes one list, so the items of all timelines are joined in timeline order.
    std::vector<FCPXML::Item> items;
    for (const FCPXML::Timeline& timeline : built.timelines)
        items.insert(items.end(), timeline.items.begin(), timeline.items.end());
    // Worked out before the write, so that a failure here still leaves the destination as it was.
    StackExport exported{changedClips(studio, items, options)};
    writeDocument(destination, text);
    // Comes after the write, so an exception from any earlier step means no select is logged as
    // kept.
    recordOutcome(studio, PrepOutcome::kept, built.exported);
    return exported;
}

std::optional<std::string> momentName(const std::string& key, const std::vector<MomentRow>& ownMoments) {
    constexpr std::string_view own = "own/";
    if (key.starts_with(own)) {
        const std::string_view rest = std::string_view(key).substr(own.size());
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
        // The rest must be one whole number that fits. "own/12" gives 12; "own/12x" stops at the
        // x, "own/" has nothing to read, and a number too large sets the error, so these three
        // have no name.
        if (rest.empty() || error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
        for (const MomentRow& row : ownMoments)
            if (row.id == id) return row.name;
        // An own key ends here even when no row matches; it is not looked up in the packs.
        return std::nullopt;
    }
    // The first match in pack order wins. A "found/" key comes through here too, and when no pack
    // has it, the timeline builder turns to the found names.
    for (const MomentPack& pack : MomentPack::all())
        for (const Moment& moment : pack.moments)
            if (moment.key == key) return moment.name;
    return std::nullopt;
}

} // namespace tarnix
