/*
 * Gathers the other versions of a shot and ranks them. AlternatesSource is built first and takes a
 * copy of the index, the transcripts by clip and the entries by time; alternatesIn then only reads
 * it, so one source serves many shots. Candidates are collected as takes, then angles, then lines,
 * each index position once, with the asked shot in front. Their traits go to TakeRanking, whose
 * results are turned back into shots and clips by their place in the candidate list. The
 * alternates command loads the index and sync rows before it builds the source.
 */
#include "core/selects/alternates.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <unordered_set>

#include "core/coverage/found_groups.h"
#include "core/coverage/same_moment_shots.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/search/takes.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/sync/sync_commands.h"
#include "core/sync/syncing_state.h"
#include "domain/base/text.h"
#include "store/clips.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/transcripts.h"

namespace tarnix {

namespace {

// A word is cut when the in or out lies this far inside it.
constexpr double cutMargin = 0.05;
// A line said elsewhere starts a breath earlier and ends a little later.
constexpr double lineLead = 0.1;
constexpr double lineTail = 0.15;
// The share of three-word runs two passages must have in common.
constexpr double sameLineShare = 0.5;
// Five words make at most three different runs of three; with fewer, one shared run would already
// be half or more.
constexpr std::size_t fewestLineWords = 5;

// The position is an entry of the source's index, and the range is the stretch to use on that
// entry's clip, which for an angle or a line need not be the shot's own range.
struct Candidate {
    std::size_t position = 0;
    Alternate::Kind kind = Alternate::Kind::take;
    TimeRange range;
};

// The picture traits are those of the whole shot, while the speech traits look only at words that
// overlap the candidate's range, so another in or out can change whether a line counts as cut off.
TakeTraits candidateTraits(const AlternatesSource& source, const Candidate& candidate) {
    const IndexEntry& entry = source.index.entry(candidate.position);
    TakeTraits traits;
    traits.sharpness = entry.number("sharpness");
    traits.shake = entry.number("motion");
    traits.luma = entry.number("luma");
    traits.face = entry.number("face_size");
    std::vector<TranscriptWord> words;
    if (const auto segments = source.transcripts.find(entry.clip.id); segments != source.transcripts.end())
        for (const TranscriptSegment& segment : segments->second)
            for (const TranscriptWord& word : segment.words)
                if (word.range.overlaps(candidate.range)) words.push_back(word);
    // Without words in the range the speech traits keep their defaults, so a silent candidate is
    // not judged on speech.
    if (!words.empty()) {
        traits.cutOff = LineTraits::cutsOff(words, candidate.range.start, candidate.range.end, cutMargin);
        traits.restarts = LineTraits::restarts(words);
    }
    // The shot's start is added so that two shots of one clip get different times.
    if (entry.clip.recordedAt) traits.recordedAt = entry.clip.recordedAt->secondsSince1970 + entry.shot.range.start;
    // This is the length of the whole shot, not of the stretch asked for. Angles and lines carry
    // no length.
    if (candidate.kind == Alternate::Kind::take) traits.length = entry.shot.range.end - entry.shot.range.start;
    return traits;
}

// Used only to count different cameras, so case is ignored, and clips with neither label nor model
// share the empty key. cameraName falls back to the file name instead, as it is shown.
std::string cameraKey(const Clip& clip) {
    return lowercased(clip.cameraLabel.value_or(clip.cameraModel.value_or(std::string())));
}

std::string cameraName(const Clip& clip) { return clip.cameraLabel.value_or(clip.cameraModel.value_or(clip.filename)); }

// The first shot of the clip, in index order, holding the time.
std::optional<std::size_t> shotHolding(const AlternatesSource& source, ClipID clip, double time) {
    const auto entries = source.clipEntries.find(clip);
    if (entries == source.clipEntries.end()) return std::nullopt;
    for (const std::size_t i : entries->second) {
        const Shot& shot = source.index.entry(i).shot;
        if (shot.range.contains(time)) return i;
    }
    return std::nullopt;
}

// In index order, the entries whose time lies within the window of the
// time: one stretch of the time order, found by halving, as a rounded
// difference of times grows with the distance. When the time or the window
// is not finite that no longer holds, and every entry is given.
std::vector<std::size_t> entriesNear(const AlternatesSource& source, double time, double window) {
    std::vector<std::size_t> near;
    if (!std::isfinite(time) || !std::isfinite(window)) {
        near.resize(source.times.size());
        std::iota(near.begin(), near.end(), std::size_t{0});
        return near;
    }
    const auto within = [&](std::size_t i) { return std::abs(source.times[i] - time) <= window; };
    // The first halving skips the times before the window and the second ends after it: for time
    // 100 and window 10, the stretch runs from the first time of at least 90 to the last of at
    // most 110.
    const auto from = std::partition_point(source.byTime.begin(), source.byTime.end(),
                                           [&](std::size_t i) { return source.times[i] < time && !within(i); });
    const auto to = std::partition_point(from, source.byTime.end(),
                                         [&](std::size_t i) { return source.times[i] < time || within(i); });
    near.assign(from, to);
    // Back from time order to index order, which the caller relies on when it inserts known takes
    // by halving.
    std::sort(near.begin(), near.end());
    return near;
}

} // namespace

// The index is declared first in the struct, so it is complete before the positions, the moments
// and the size of the times are made from it.
AlternatesSource::AlternatesSource(const Studio& studio, ProjectID project)
    : index(searchIndex(studio)), positions(entryIndexByShot(index)),
      moments(std::make_shared<const SameMoments>(index, studio.sync.syncByClip)), times(index.size()) {
    for (TranscriptSegment& segment : projectTranscripts(*studio.store, project))
        transcripts[segment.clipID].push_back(std::move(segment));
    for (std::size_t i = 0; i < index.size(); ++i) {
        times[i] = shotTime(index, i);
        // A time that is not a number compares false with everything, which would break both the
        // sort and the halving in entriesNear. Such an entry still has its slot in times and in
        // clipEntries.
        if (!std::isnan(times[i])) byTime.push_back(i);
        clipEntries[index.entry(i).clip.id].push_back(i);
    }
    std::stable_sort(byTime.begin(), byTime.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
}

std::vector<SameLine> sameLineSegments(const AlternatesSource& source, const Clip& clip, double in, double out) {
    const SearchIndex& index = source.index;
    const auto own = source.transcripts.find(clip.id);
    if (own == source.transcripts.end()) return {};
    std::vector<TranscriptWord> said;
    // A passage that merely touches in or out is left out, but one that overlaps gives all its
    // words, even those outside the stretch.
    for (const TranscriptSegment& segment : own->second)
        if (segment.range.start < out && segment.range.end > in)
            said.insert(said.end(), segment.words.begin(), segment.words.end());
    const std::vector<std::string> words = LineTraits::normalizedWords(said);
    if (words.size() < fewestLineWords) return {};
    const std::unordered_set<std::string> runs = LineTraits::wordTrigrams(words);

    std::unordered_set<ClipID> projectClips;
    // A list in clipEntries is made by its first push, so front always exists. Clips without an
    // indexed shot drop out here; shotHolding could not place their lines anyway.
    for (const auto& [other, entries] : source.clipEntries)
        if (index.entry(entries.front()).clip.projectID == clip.projectID) projectClips.insert(other);
    // By clip id, so that equal scores rank the same way every time.
    std::set<std::int64_t> others;
    for (const auto& [other, segments] : source.transcripts)
        if (other != clip.id && projectClips.contains(other)) others.insert(other.raw);

    std::vector<SameLine> lines;
    for (const std::int64_t other : others) {
        for (const TranscriptSegment& segment : source.transcripts.at(ClipID(other))) {
            const std::unordered_set<std::string> theirs =
                LineTraits::wordTrigrams(LineTraits::normalizedWords(segment.words));
            // A passage of fewer than three words has no runs, and the division below would be by
            // zero.
            if (theirs.empty()) continue;
            const auto shared =
                std::count_if(theirs.begin(), theirs.end(), [&](const std::string& run) { return runs.contains(run); });
            // Dividing by the smaller set lets a short line match inside a long passage: with 20
            // runs here and 4 there, 2 shared runs give 0.5 and pass, while 1 gives 0.25 and
            // fails.
            if (static_cast<double>(shared) / static_cast<double>(std::min(theirs.size(), runs.size())) < sameLineShare)
                continue;
            lines.push_back(
                {ClipID(other), {std::max(segment.range.start - lineLead, 0.0), segment.range.end + lineTail}});
        }
    }
    return lines;
}

std::vector<Alternate> alternatesIn(const AlternatesSource& source, const Shot& shot, const Clip& clip,
                                    std::optional<TimeRange> wanted, const std::vector<ShotID>& knownTakes,
                                    const RankingOptions& options) {
    const SearchIndex& index = source.index;
    const auto found = source.positions.find(shot.id);
    if (found == source.positions.end()) return {};
    const std::size_t own = found->second;

    const TimeRange asked = wanted.value_or(shot.range);
    // The shot's end counts too, so a clip whose duration is shorter than its shot does not cut
    // the shot off.
    const double upper = std::max(clip.duration, shot.range.end);
    const double in = std::min(std::max(asked.start, 0.0), upper);
    // The out is held at or after the in. In a clip of 60 seconds, asking for -2 to 75 gives 0 to
    // 60, and asking for 12 to 8 gives an empty stretch at 12.
    const double out = std::min(std::max(asked.end, in), upper);

    // The shot itself is the first candidate, and its position starts out as used, so no later
    // search can add it again.
    std::vector<Candidate> candidates{{own, Alternate::Kind::take, {in, out}}};
    std::unordered_set<std::size_t> used{own};
    const auto add = [&](std::size_t position, Alternate::Kind kind, TimeRange range) {
        // The first kind to claim a position keeps it: a shot found as a take is not listed again
        // as an angle or a line, so the order of the three searches below matters.
        if (used.insert(position).second) candidates.push_back({position, kind, range});
    };

    const std::unordered_set<ShotID> known(knownTakes.begin(), knownTakes.end());
    const double time = source.times[own];
    const double length = out - in;
    const double lead = in - shot.range.start;
    // Only the known takes and the shots near in time can be takes.
    std::vector<std::size_t> takes = entriesNear(source, time, options.takeWindow);
    // Inserting in order keeps the list sorted, so a known take that was also near in time ends up
    // beside its twin and unique can drop it.
    for (const ShotID take : knownTakes)
        if (const auto position = source.positions.find(take); position != source.positions.end())
            takes.insert(std::upper_bound(takes.begin(), takes.end(), position->second), position->second);
    takes.erase(std::unique(takes.begin(), takes.end()), takes.end());
    for (const std::size_t i : takes) {
        if (i == own) continue;
        const IndexEntry& entry = index.entry(i);
        if (entry.clip.projectID != clip.projectID) continue;
        // A known take needs neither the time window nor the likeness, but it must still belong to
        // the clip's project.
        if (!known.contains(entry.shot.id) && !(std::abs(source.times[i] - time) <= options.takeWindow &&
                                                meanSimilarity(index, i, own) >= options.takeSimilarity))
            continue;
        // The same stretch of the take, as long as it allows.
        const double start = entry.shot.range.start;
        const double end = entry.shot.range.end;
        const double takeLength = std::min(end - start, length);
        // The in keeps its distance from the shot's start, then moves back if the take is too
        // short. For 14 to 18 of a shot at 10 to 20, a take at 100 to 106 would start at 104, but
        // is moved to 102 to fit 4 seconds.
        const double takeIn = std::min(std::max(start, start + lead), end - takeLength);
        add(i, Alternate::Kind::take, {takeIn, takeIn + takeLength});
    }
    for (const Angle& angle : source.moments->sameMomentShots(shot.id, TimeRange{in, out})) {
        const auto position = source.positions.find(angle.shot.id);
        if (position != source.positions.end()) add(position->second, Alternate::Kind::angle, angle.range);
    }
    for (const SameLine& line : sameLineSegments(source, clip, in, out))
        if (const std::optional<std::size_t> position = shotHolding(source, line.clip, line.range.start))
            add(*position, Alternate::Kind::line, line.range);

    std::vector<TakeTraits> traits;
    std::unordered_set<std::string> cameras;
    for (const Candidate& candidate : candidates) {
        traits.push_back(candidateTraits(source, candidate));
        cameras.insert(cameraKey(index.entry(candidate.position).clip));
    }
    std::vector<Alternate> alternates;
    for (TakeRanking::Ranked& ranked : TakeRanking::rank(traits)) {
        // The ranked index is a place in traits, which was filled in the order of candidates, so
        // both lists must stay in step.
        const Candidate& candidate = candidates[static_cast<std::size_t>(ranked.index)];
        const IndexEntry& entry = index.entry(candidate.position);
        // The camera is a reason only when the candidates come from more than one; otherwise it
        // would tell nothing apart.
        if (cameras.size() > 1) ranked.reasons.push_back(cameraName(entry.clip));
        alternates.push_back({candidate.kind, entry.shot, entry.clip, candidate.range, ranked.score,
                              std::move(ranked.reasons), candidate.position == own});
    }
    return alternates;
}

std::vector<Alternate> alternates(Studio& studio, ShotID shot, std::optional<TimeRange> wanted,
                                  const std::vector<ShotID>& knownTakes, const RankingOptions& options) {
    return runCommand(studio, "alternates", std::nullopt, [&]() -> std::vector<Alternate> {
        // The parameter named shot hides the store's function, hence the qualified call.
        const std::optional<Shot> found = tarnix::shot(*studio.store, shot);
        if (!found) return {};
        const std::optional<Clip> owner = clip(*studio.store, found->clipID);
        if (!owner) return {};
        if (!entryIndexByShot(searchIndex(studio)).contains(shot) || indexLoader(studio).stale)
            ensureIndexLoaded(studio, owner->projectID);
        // This must come before the source is built, whose constructor reads the sync rows held by
        // the studio.
        loadSyncs(studio, owner->projectID);
        return alternatesIn(AlternatesSource(studio, owner->projectID), *found, *owner, wanted, knownTakes, options);
    });
}

std::vector<Alternate> rangeAlternates(Studio& studio, RangeID range) {
    const std::optional<Range> select = tarnix::range(*studio.store, range);
    if (!select) return {};
    return alternates(studio, select->shotID, select->range, {}, RankingOptions::production());
}

} // namespace tarnix
