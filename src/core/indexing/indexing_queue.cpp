/*
 * Turns what the studio knows of its clips, and a snapshot of the indexer's queues, into the rows
 * and totals the indexing page shows. Each row is built in steps that lean on one another: the
 * claim decides the stages, the stages decide the preview and the group, and the group decides
 * where the row sorts and whether it gets a position. clips runs this over a whole list and counts
 * then totals finished rows. Nothing is kept between calls: the time, the claim window and this
 * indexer's token all come in as arguments.
 */
#include "core/indexing/indexing_queue.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "domain/base/closed_set.h"
#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(StageStatus status) {
    switch (status) {
    case StageStatus::done:
        return "done";
    case StageStatus::queued:
        return "queued";
    case StageStatus::working:
        return "working";
    case StageStatus::failed:
        return "failed";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new status is left out of the switch.
    return "done";
}

// The candidates come from allStageStatuses, so a new status has to be added to that array as well
// as to toText.
std::optional<StageStatus> stageStatusFromText(std::string_view text) { return caseFromText(allStageStatuses, text); }

std::string_view toText(IndexingClaim claim) {
    switch (claim) {
    case IndexingClaim::unclaimed:
        return "none";
    case IndexingClaim::thisProcess:
        return "this";
    case IndexingClaim::otherProcess:
        return "other";
    }
    return "none";
}

std::optional<IndexingClaim> indexingClaimFromText(std::string_view text) {
    return caseFromText(allIndexingClaims, text);
}

std::string_view toText(IndexingGroup group) {
    switch (group) {
    case IndexingGroup::now:
        return "now";
    case IndexingGroup::next:
        return "next";
    case IndexingGroup::offline:
        return "offline";
    case IndexingGroup::failed:
        return "failed";
    case IndexingGroup::indexed:
        return "indexed";
    }
    return "indexed";
}

std::optional<IndexingGroup> indexingGroupFromText(std::string_view text) {
    return caseFromText(allIndexingGroups, text);
}

namespace IndexingQueue {

namespace {

// One rule for the visual, audio, face and speaker stages.
StageStatus stageStatus(IndexState stored, IndexingClaim claim, bool current) {
    switch (stored) {
    case IndexState::indexed:
        return StageStatus::done;
    case IndexState::failed:
        return StageStatus::failed;
    case IndexState::pending:
        // The stored row may still read pending when the snapshot already names the clip as the
        // one being worked on; the snapshot then wins.
        return current ? StageStatus::working : StageStatus::queued;
    case IndexState::indexing:
        // A row another live process holds is being worked on there, though
        // nothing of this process shows it.
        if (claim == IndexingClaim::otherProcess) return StageStatus::working;
        // Holding the row is not enough here: the snapshot must also name the clip as current for
        // this stage. A row left at indexing by a holder whose heartbeat ran out arrives as
        // unclaimed and so reads as queued.
        if (claim == IndexingClaim::thisProcess && current) return StageStatus::working;
        return StageStatus::queued;
    }
    return StageStatus::queued;
}

bool isUnfinished(IndexState state) { return state == IndexState::pending || state == IndexState::indexing; }

// The other stages begin once the visual one is done, so after it failed
// the ones still queued never run: the sound of an audio clip, its main
// stage, failed with it; any other such stage is not shown.
void dropStagesBehindFailure(IndexingClip& row, const Clip& clip) {
    // Looks at the stored visual state, not at row.pictures, because an audio clip has no pictures
    // stage in its row and yet can fail here.
    if (clip.indexState != IndexState::failed) return;
    // Clearing the speech of an audio clip would leave it without a failed stage, and groupOf
    // would then count it as indexed. A video already shows the failure in its pictures.
    if (row.speech == StageStatus::queued)
        row.speech = clip.kind == MediaKind::audio ? std::optional(StageStatus::failed) : std::nullopt;
    // The list holds addresses so that reset reaches the row's own fields rather than copies of
    // them.
    for (std::optional<StageStatus>* stage : {&row.faces, &row.speakers})
        if (*stage == StageStatus::queued) stage->reset();
}

std::optional<StageStatus> previewStatus(const IndexingFacts& facts, const IndexingClip& row,
                                         const IndexerQueues& queues) {
    if (!facts.hasProxy) return std::nullopt;
    if (*facts.hasProxy) return StageStatus::done;
    const Clip& clip = facts.clip;
    // Until the visual stage is over the preview follows the pictures. An audio clip has no
    // pictures stage, so its preview reads queued here.
    if (isUnfinished(clip.indexState))
        return row.pictures == StageStatus::working ? StageStatus::working : StageStatus::queued;
    // The conditional binds last: either the clip being the current proxy or its speech being
    // worked on makes the preview working.
    if (clip.indexState == IndexState::indexed && (clip.kind == MediaKind::audio || facts.hasShots))
        return queues.proxyCurrent == clip.id || row.speech == StageStatus::working ? StageStatus::working
                                                                                    : StageStatus::queued;
    // Left over are clips whose visual stage failed, and indexed ones that are not audio and have
    // no shots: they show no preview stage.
    return std::nullopt;
}

// The preview never decides the group.
IndexingGroup groupOf(const IndexingClip& row, bool offline) {
    const std::array<std::optional<StageStatus>, 4> stages{row.pictures, row.speech, row.faces, row.speakers};
    const auto any = [&](StageStatus status) {
        // An empty optional equals no status, so absent stages match none of the tests below.
        return std::any_of(stages.begin(), stages.end(), [&](const auto& stage) { return stage == status; });
    };
    // The order of these tests is the rule: working beats failed, and failed beats queued. With
    // speech failed and faces working the clip is in now; when faces finishes it moves to failed,
    // even if speakers is still queued. Being offline matters only to a clip that has a queued
    // stage and nothing working or failed.
    if (any(StageStatus::working)) return IndexingGroup::now;
    if (any(StageStatus::failed)) return IndexingGroup::failed;
    if (any(StageStatus::queued)) return offline ? IndexingGroup::offline : IndexingGroup::next;
    return IndexingGroup::indexed;
}

// Asked apart from the group, since a clip in now may also have a failed stage and should still
// give its reason.
bool anyFailed(const IndexingClip& row) {
    return row.pictures == StageStatus::failed || row.speech == StageStatus::failed ||
           row.faces == StageStatus::failed || row.speakers == StageStatus::failed;
}

// (queue number, index within it); queue 5 holds the clips that wait
// outside every queue of the indexer.
using Place = std::pair<std::int64_t, std::int64_t>;
// Pairs compare by queue first and index second, so {1, 7} comes before {2, 0}, and this one comes
// after every place in queues 0 to 5.
constexpr Place noPlace{6, 0};

std::unordered_map<ClipID, Place> queuePlaces(const IndexerQueues& queues) {
    std::unordered_map<ClipID, Place> places;
    // The order of this list is the ranking: a list's index becomes the queue number in each
    // place.
    const std::array<const std::vector<ClipID>*, 5> lists{&queues.visual, &queues.audio, &queues.faces,
                                                          &queues.speakers, &queues.proxy};
    for (std::size_t queue = 0; queue < lists.size(); ++queue)
        for (std::size_t index = 0; index < lists[queue]->size(); ++index) {
            const Place place{std::int64_t(queue), std::int64_t(index)};
            auto [found, inserted] = places.try_emplace((*lists[queue])[index], place);
            // A clip in several queues keeps its earliest place: fourth in audio and first in
            // faces gives {1, 3}, not {2, 0}.
            if (!inserted && place < found->second) found->second = place;
        }
    return places;
}

// The view borrows the name inside the row, so it must not outlive the row or a change to its
// drive.
std::string_view driveName(const IndexingClip& row) { return row.drive ? std::string_view(row.drive->name) : ""; }

// The order of clips waiting to be queued: the current project's first.
bool queuedBefore(const Clip& a, const Clip& b, std::optional<ProjectID> currentProject) {
    // With project 2 current, clips 3 (project 1), 5 and 8 (both project 2) come out as 5, 8, 3.
    // Without a current project the id alone decides.
    if (currentProject) {
        const bool aCurrent = a.projectID == *currentProject, bCurrent = b.projectID == *currentProject;
        if (aCurrent != bCurrent) return aCurrent;
    }
    return a.id.raw < b.id.raw;
}

} // namespace

IndexingClaim claim(const std::optional<std::string>& holder, std::optional<Date> heartbeat,
                    const std::string& thisIndexer, Date now, double window) {
    if (!holder) return IndexingClaim::unclaimed;
    // Tested before the heartbeat, so this indexer's own claim holds however old or absent its
    // heartbeat is.
    if (*holder == thisIndexer) return IndexingClaim::thisProcess;
    if (!heartbeat) return IndexingClaim::unclaimed;
    // With a window of 60 and now at 1000, a heartbeat at 940 still counts and one at 939 does
    // not.
    return heartbeat->secondsSince1970 >= now.secondsSince1970 - window ? IndexingClaim::otherProcess
                                                                        : IndexingClaim::unclaimed;
}

// projectSummaries calls this with only the clip, speaker state, holder and heartbeat filled in,
// and reads just the group. A group that came to depend on other facts would make its counts
// differ from the report's; offline may differ, because next and offline both count as pending
// there.
IndexingClip row(const IndexingFacts& facts, const IndexerQueues& queues, IndexingStagesOn stages,
                 const std::string& thisIndexer, Date now, double window) {
    const Clip& clip = facts.clip;
    IndexingClip row;
    row.clip = clip.id;
    row.filename = clip.filename;
    row.project = clip.projectID;
    row.drive = facts.drive;
    row.duration = clip.duration;
    row.kind = clip.kind;
    row.claim = claim(facts.holder, facts.heartbeat, thisIndexer, now, window);

    // The iterator is kept because its value, the seconds decoded so far, is needed again for
    // row.decoded.
    const auto inFlight = queues.visualInFlight.find(clip.id);
    const bool visualCurrent = inFlight != queues.visualInFlight.end();
    if (clip.kind != MediaKind::audio) row.pictures = stageStatus(clip.indexState, row.claim, visualCurrent);
    if (clip.kind != MediaKind::photo && clip.hasAudio)
        row.speech = stageStatus(clip.audioState, row.claim,
                                 queues.audioCurrent == clip.id ||
                                     std::ranges::find(queues.audioWorking, clip.id) != queues.audioWorking.end());
    if (stages.faces && clip.kind != MediaKind::audio)
        row.faces = stageStatus(clip.faceState, row.claim, queues.facesCurrent == clip.id);
    // Needs row.speech set first: a clip without a speech stage gets no speakers stage either.
    if (stages.speakers && row.speech)
        row.speakers = stageStatus(facts.speakerState, row.claim, queues.speakersCurrent == clip.id);
    // Has to run before groupOf, or an audio clip whose visual state failed could still read
    // queued and land among the waiting clips.
    dropStagesBehindFailure(row, clip);
    row.preview = previewStatus(facts, row, queues);
    row.group = groupOf(row, facts.offline);

    // 30 seconds saved of 120 gives 0.25. The duration test keeps the division from zero, and the
    // cap holds a pass that ran beyond the stated duration at 1.
    if (clip.indexState == IndexState::indexing && clip.indexThrough > 0 && clip.duration > 0)
        row.checkpoint = std::min(clip.indexThrough / clip.duration, 1.0);
    // Depends on the snapshot alone, so it can be set while the stored state is still pending and
    // no checkpoint exists.
    if (visualCurrent && clip.duration > 0)
        row.decoded = std::min(std::max(inFlight->second, 0.0) / clip.duration, 1.0);
    if (anyFailed(row)) row.reason = facts.reason;
    row.copying = queues.copying.contains(clip.id);
    if (facts.fileChanged) row.changed = clip.filename + " changed since it was indexed";
    return row;
}

std::vector<IndexingClip> clips(const std::vector<IndexingFacts>& facts, const IndexerQueues& queues,
                                IndexingStagesOn stages, std::optional<ProjectID> currentProject,
                                const std::string& thisIndexer, Date now, double window) {
    std::vector<IndexingClip> rows;
    rows.reserve(facts.size());
    for (const IndexingFacts& fact : facts) rows.push_back(row(fact, queues, stages, thisIndexer, now, window));

    std::unordered_map<ClipID, Place> places = queuePlaces(queues);
    std::unordered_map<ClipID, const Clip*> clipOf;
    // These pointers lead into the caller's facts, which stay unchanged for the whole call. If an
    // id occurs twice, the first one stands.
    for (const IndexingFacts& fact : facts) clipOf.try_emplace(fact.clip.id, &fact.clip);
    std::vector<const Clip*> waiting;
    // Rows of the next group that are in no queue are ranked among themselves and placed in queue
    // 5, so that they follow all queued clips. After this each row of the next group has a place.
    for (const IndexingClip& row : rows)
        if (row.group == IndexingGroup::next && !places.contains(row.clip)) waiting.push_back(clipOf.at(row.clip));
    std::stable_sort(waiting.begin(), waiting.end(),
                     [&](const Clip* a, const Clip* b) { return queuedBefore(*a, *b, currentProject); });
    for (std::size_t index = 0; index < waiting.size(); ++index)
        places.try_emplace(waiting[index]->id, Place{5, std::int64_t(index)});

    const auto placeOf = [&](ClipID clip) {
        const auto found = places.find(clip);
        return found == places.end() ? noPlace : found->second;
    };
    // Rows are heavy: the sort moves pointers to them.
    std::vector<IndexingClip*> order;
    order.reserve(rows.size());
    // The pointers stay valid because rows is not resized from here on.
    for (IndexingClip& row : rows) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [&](const IndexingClip* a, const IndexingClip* b) {
        // Compares the enumerators themselves, so the order in which IndexingGroup declares them
        // is the order of the groups.
        if (a->group != b->group) return a->group < b->group;
        switch (a->group) {
        case IndexingGroup::now: {
            const bool aHere = a->claim == IndexingClaim::thisProcess, bHere = b->claim == IndexingClaim::thisProcess;
            if (aHere != bHere) return aHere;
            return a->clip.raw < b->clip.raw;
        }
        case IndexingGroup::next: {
            const Place aPlace = placeOf(a->clip), bPlace = placeOf(b->clip);
            if (aPlace != bPlace) return aPlace < bPlace;
            return a->clip.raw < b->clip.raw;
        }
        case IndexingGroup::offline: {
            const std::string_view aName = driveName(*a), bName = driveName(*b);
            // Names the comparison ranks alike keep their order.
            if (aName != bName) return compareNumerically(aName, bName) < 0;
            return a->clip.raw < b->clip.raw;
        }
        case IndexingGroup::failed:
            return a->clip.raw < b->clip.raw;
        case IndexingGroup::indexed:
            if (a->project != b->project) return a->project.raw < b->project.raw;
            return a->clip.raw < b->clip.raw;
        }
        return false;
    });
    std::vector<IndexingClip> sorted;
    sorted.reserve(rows.size());
    // Empties the elements of rows, so only sorted may be read afterwards.
    for (IndexingClip* row : order) sorted.push_back(std::move(*row));

    std::int64_t position = 0;
    // Numbering must follow the sort, and runs over all projects: a report cut down to one project
    // may show positions 2 and 5 only.
    for (IndexingClip& row : sorted)
        if (row.group == IndexingGroup::next) row.position = ++position;
    return sorted;
}

IndexingCounts counts(const std::vector<IndexingClip>& rows) {
    IndexingCounts counts;
    counts.clips = std::int64_t(rows.size());
    for (const IndexingClip& row : rows) {
        switch (row.group) {
        case IndexingGroup::now:
            ++counts.working;
            break;
        case IndexingGroup::next:
            ++counts.queued;
            break;
        case IndexingGroup::offline:
            ++counts.offline;
            break;
        case IndexingGroup::failed:
            ++counts.failed;
            break;
        case IndexingGroup::indexed:
            ++counts.indexed;
            break;
        }
        // The rest is the estimate of time left, to which offline, failed and indexed rows add
        // nothing.
        if (row.group != IndexingGroup::now && row.group != IndexingGroup::next) continue;
        const std::optional<StageStatus> main = row.kind == MediaKind::audio ? row.speech : row.pictures;
        // A clip whose main stage is done adds nothing, even while its faces or speakers keep it
        // in now or next. An absent main stage is skipped as well.
        if (main != StageStatus::queued && main != StageStatus::working) continue;
        // What is decoded now is preferred to the saved checkpoint: 120 seconds with decoded at
        // 0.5 and checkpoint at 0.25 leaves 60, not 90.
        const double progress = row.decoded ? *row.decoded : row.checkpoint.value_or(0);
        const double left = row.duration * (1 - progress);
        // Not-a-number fails the comparison and adds nothing too.
        if (left > 0) counts.secondsLeft += left;
    }
    return counts;
}

std::vector<Clip> ordered(std::vector<Clip> clips, std::optional<ProjectID> currentProject) {
    // Shares queuedBefore with clips, so the waiting rows shown and the order returned here cannot
    // drift apart.
    std::stable_sort(clips.begin(), clips.end(),
                     [&](const Clip& a, const Clip& b) { return queuedBefore(a, b, currentProject); });
    return clips;
}

} // namespace IndexingQueue

} // namespace tarnix

std::size_t std::hash<tarnix::IndexingDrive>::operator()(const tarnix::IndexingDrive& drive) const noexcept {
    // Hashes the fields that the defaulted equality compares; equal drives must give equal hashes,
    // so nothing outside that comparison may be mixed in.
    std::size_t seed = std::hash<std::int64_t>{}(drive.id.raw);
    tarnix::hashCombine(seed, std::hash<std::string>{}(drive.name));
    tarnix::hashCombine(seed, std::hash<bool>{}(drive.connected));
    return seed;
}

std::size_t std::hash<tarnix::IndexingClip>::operator()(const tarnix::IndexingClip& row) const noexcept {
    using tarnix::hashCombine;
    using tarnix::hashOptional;
    std::size_t seed = std::hash<std::int64_t>{}(row.clip.raw);
    hashCombine(seed, std::hash<std::string>{}(row.filename));
    hashCombine(seed, std::hash<std::int64_t>{}(row.project.raw));
    hashCombine(seed, hashOptional(row.drive));
    hashCombine(seed, tarnix::hashDouble(row.duration));
    hashCombine(seed, std::size_t(row.kind));
    // Each stage is mixed in even when absent, in a fixed order, so that the same status in
    // another stage feeds the hash differently.
    for (const auto& stage : {row.pictures, row.speech, row.faces, row.speakers, row.preview})
        hashCombine(seed, hashOptional(stage));
    hashCombine(seed, std::size_t(row.group));
    hashCombine(seed, hashOptional(row.position));
    hashCombine(seed, std::size_t(row.claim));
    // An absent fraction is mixed in as absentHash instead of being skipped, which keeps the
    // number of steps the same for every row.
    hashCombine(seed, row.checkpoint ? tarnix::hashDouble(*row.checkpoint) : tarnix::absentHash);
    hashCombine(seed, row.decoded ? tarnix::hashDouble(*row.decoded) : tarnix::absentHash);
    hashCombine(seed, hashOptional(row.reason));
    hashCombine(seed, std::hash<bool>{}(row.copying));
    hashCombine(seed, hashOptional(row.changed));
    return seed;
}

std::size_t std::hash<tarnix::IndexingCounts>::operator()(const tarnix::IndexingCounts& counts) const noexcept {
    std::size_t seed = tarnix::hashDouble(counts.secondsLeft);
    for (std::int64_t count :
         {counts.clips, counts.indexed, counts.working, counts.queued, counts.offline, counts.failed})
        tarnix::hashCombine(seed, std::hash<std::int64_t>{}(count));
    return seed;
}
