/*
 * Turns the search hits for one moment into its Coverage row: the counts, the picked ranges with
 * their reasons, the chapter and the mark. evaluateRow counts over all hits and their folded takes
 * first, then may put new speakers in front, and only then picks until the policy's limit is
 * reached. pickRange sets where a pick starts and ends, and rowChapter needs the finished picks.
 * The counts and the mark therefore don't depend on the limit.
 */
#include "core/coverage/row_evaluation.h"

#include <algorithm>
#include <set>

#include "core/coverage/coverage_picks.h"

namespace tarnix {

namespace {

// The longest pick a hit without a matched stretch gets around its keyframe.
constexpr double longestHint = 8;

TimeRange spanOf(const ShotResult& hit) { return hit.hitRange.value_or(hit.shot.range); }

// The hit, then its folded takes.
std::vector<const ShotResult*> groupOf(const ShotResult& hit) {
    // The pointers reach into the hit, so the group is usable only while that hit stays in place.
    std::vector<const ShotResult*> group{&hit};
    for (const ShotResult& take : hit.takes) group.push_back(&take);
    return group;
}

std::optional<std::size_t> positionOf(const RowContext& context, ShotID shot) {
    const auto found = context.positions.find(shot);
    // A position past the end of the index counts as none, so callers can use the answer to read
    // the index.
    if (found == context.positions.end() || found->second >= context.index.size()) return std::nullopt;
    return found->second;
}

// The first hit of every speaker, then the rest, each part in hit order.
std::vector<ShotResult> speakersFirst(const RowContext& context, std::vector<ShotResult> hits) {
    // For hits spoken by A, A, B and nobody, first gets A and B, rest gets the second A and the
    // silent hit, and the result is A, B, A, nobody. No hit is lost.
    std::vector<ShotResult> first;
    std::vector<ShotResult> rest;
    std::set<std::string> met;
    for (ShotResult& hit : hits) {
        // Span and voice are read before the hit is moved into either list.
        const TimeRange span = spanOf(hit);
        const std::optional<Voice> voice = mainVoice(hit.clip.id, context.voices, span.start, span.end);
        if (voice && met.insert(voice->key).second) {
            first.push_back(std::move(hit));
        } else {
            rest.push_back(std::move(hit));
        }
    }
    first.insert(first.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return first;
}

// Tries the ranges in order: the spoken utterance if the policy asks for it, then edges chosen
// from the index, then the matched stretch or a window around the keyframe. A step that finds
// nothing falls through to the next.
TimeRange pickRange(const RowContext& context, const Moment& moment, const ShotResult& shot) {
    if (moment.policy.utterance)
        if (const std::optional<TimeRange> said =
                utteranceRange(context.index, shot.clip, context.options.edges, shot.hitTime, shot.shot.range.start,
                               shot.shot.range.end))
            return *said;
    if (context.options.edges)
        if (const std::optional<std::size_t> position = positionOf(context, shot.shot.id)) {
            std::optional<std::pair<double, double>> proposal;
            if (shot.hitRange) proposal = std::pair{shot.hitRange->start, shot.hitRange->end};
            const auto [in, out] =
                selectEdges(context.index, *position, proposal, *context.options.edges, shot.hitTime);
            return {in, out};
        }
    return shot.hitRange.value_or(keyframeWindow(shot.shot, longestHint));
}

std::optional<std::string> rowChapter(const RowContext& context, const Moment& moment, ProjectID project,
                                      const std::vector<MomentPick>& picks) {
    // The moment's chapter holds only if this project's day has it; otherwise the picks decide.
    if (moment.chapter && projectHasChapter(context.index, project, *moment.chapter)) return moment.chapter;
    std::vector<std::size_t> placed;
    for (const MomentPick& pick : picks)
        if (const std::optional<std::size_t> position = positionOf(context, pick.shot.id)) placed.push_back(*position);
    // The total covers all picks, also those without a position in the index, which are missing
    // from placed.
    return sharedChapter(context.index, placed, picks.size());
}

} // namespace

bool projectHasChapter(const SearchIndex& index, ProjectID project, const std::string& key) {
    const auto chapters = index.chapters().find(project);
    return chapters != index.chapters().end() &&
           std::any_of(chapters->second.begin(), chapters->second.end(),
                       [&](const Chapter& chapter) { return chapter.key == key; });
}

MomentCoverage evaluateRow(const RowContext& context, const Moment& moment, ProjectID project,
                           std::vector<ShotResult> hits, std::optional<float> answer) {
    const MomentPolicy& policy = moment.policy;
    MomentCoverage row;
    row.moment = moment;
    // Without hits the row keeps one take, no angle and no shots.
    row.takes = 1;
    row.angles = hits.empty() ? 0 : 1;
    std::set<std::string> cameras;
    std::set<std::string> speakers;
    for (const ShotResult& hit : hits) {
        row.shots += hit.takeCount();
        row.takes = std::max(row.takes, hit.takeCount());
        for (const ShotResult* member : groupOf(hit)) {
            cameras.insert(cameraName(member->clip));
            // Seconds add up whole shots of every take, not just the stretches that matched.
            row.seconds += member->shot.range.end - member->shot.range.start;
        }
        // The added one is the hit itself: two shots of the same moment from other cameras make
        // three angles. The row keeps the largest such number, not the sum.
        row.angles = std::max(row.angles,
                              static_cast<std::int64_t>(context.sameMoments.sameMomentShots(hit.shot.id).size()) + 1);
    }
    // Speakers are counted over the whole range of every take, whether or not it gets picked.
    for (const ShotResult& hit : hits)
        for (const ShotResult* member : groupOf(hit))
            if (const auto voice =
                    mainVoice(member->clip.id, context.voices, member->shot.range.start, member->shot.range.end))
                speakers.insert(voice->key);

    if (policy.perSpeaker && !context.voices.empty()) hits = speakersFirst(context, std::move(hits));

    // Looks at the picks anew on each call, so angles added below use up the limit too. A limit of
    // 0 is full from the start.
    const auto full = [&] { return static_cast<std::int64_t>(row.picks.size()) >= policy.limit; };
    std::set<std::int64_t> seen;
    for (const ShotResult& hit : hits) {
        if (full()) break;
        // Folded takes become candidates of their own only when the policy wants all takes;
        // otherwise the hit stands for its group.
        const std::vector<const ShotResult*> members =
            policy.takes == MomentPolicy::Pick::all ? groupOf(hit) : std::vector{&hit};
        for (const ShotResult* shot : members) {
            if (full() || seen.contains(shot->shot.id.raw)) continue;
            // Another camera's view of a picked moment is never picked again
            // as a hit of its own.
            const std::vector<Angle> others = context.sameMoments.sameMomentShots(shot->shot.id);
            seen.insert(shot->shot.id.raw);
            // These ids are marked even when the policy adds no angles, so a later hit on the same
            // moment is skipped.
            for (const Angle& other : others) seen.insert(other.shot.id.raw);

            std::vector<std::string> why{moment.name};
            if (!shot->why.empty()) why.push_back(shot->why.front());
            if (policy.perSpeaker) {
                const TimeRange span = spanOf(*shot);
                if (const auto voice = mainVoice(shot->clip.id, context.voices, span.start, span.end)) {
                    const std::string name = voice->display();
                    why.push_back(name);
                    if (std::find(row.voices.begin(), row.voices.end(), name) == row.voices.end())
                        row.voices.push_back(name);
                }
            }
            const std::int64_t takes = shot->takeCount();
            if (takes >= 2 && policy.takes == MomentPolicy::Pick::best)
                why.push_back("best of " + std::to_string(takes) + " takes");
            why.push_back(cameraText(shot->clip));
            const TimeRange range = pickRange(context, moment, *shot);
            row.picks.push_back({shot->shot, shot->clip, range, whyLine(why)});

            if (policy.angles != MomentPolicy::Pick::all) continue;
            // With edges in use, the other cameras are asked again for the range just picked;
            // without them the earlier answer is reused.
            const std::vector<Angle> angles =
                context.options.edges ? context.sameMoments.sameMomentShots(shot->shot.id, range) : others;
            for (const Angle& angle : angles) {
                // With a limit of 3, a first pick with two angles fills the row, and no further
                // hit is picked.
                if (full()) break;
                row.picks.push_back(
                    {angle.shot, angle.clip, angle.range, whyLine({moment.name, cameraText(angle.clip)})});
            }
        }
    }

    row.chapter = rowChapter(context, moment, project, row.picks);
    row.mark = CoverageMarks::mark(row.shots, row.angles, policy);
    // Each hit counts once here, without its folded takes. speakersFirst only reorders, so the
    // number is the same as before it.
    row.setups = static_cast<std::int64_t>(hits.size());
    row.cameras = static_cast<std::int64_t>(cameras.size());
    if (!speakers.empty()) row.speakers = static_cast<std::int64_t>(speakers.size());
    row.answer = answer;
    return row;
}

} // namespace tarnix
