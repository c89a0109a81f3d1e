/*
 * Turns a found group's shots into a coverage row and holds the helpers that choose takes, in and
 * out points, sharpness order and the voice heard. coveragePicks folds takes of one setup into one
 * pick, then gives each pick a range, from the keyframe window or the centre frames, and a why
 * line. The row's counts come from all members, its picks only from those kept. Shots are
 * addressed by their position in the search index, so positions must belong to the same state of
 * the index that is passed in.
 */
#include "core/coverage/coverage_picks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "core/search/attribute_values.h"
#include "core/search/ranking_options.h"
#include "domain/base/text.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

// A take shorter than this share of the longer one stopped short.
constexpr double stoppedShort = 0.4;
// Share of a row's shots that must share a part of the day for the row to
// be filed under it.
constexpr double chapterShare = 0.8;

double length(const Shot& shot) { return shot.range.end - shot.range.start; }

// Recording time of the shot's start; clips without a date are set far
// apart by id, so that no two of them are ever takes of each other.
double recordedTime(const IndexEntry& entry) {
    // Two shots of the same undated clip share this origin, so they can still count as takes of
    // each other.
    const double origin =
        entry.clip.recordedAt ? entry.clip.recordedAt->secondsSince1970 : static_cast<double>(entry.clip.id.raw) * 1e9;
    return origin + entry.shot.range.start;
}

float similarity(const SearchIndex& index, std::size_t a, std::size_t b) {
    return dot(index.meanRow(a), index.meanRow(b), SearchIndex::dim);
}

// Whether member m takes the place of pick p, a take of the same setup.
bool replacesTake(const SearchIndex& index, std::size_t p, std::size_t m) {
    // Length is judged before sharpness. A pick of 3 s against a member of 10 s is under 0.4 * 10
    // = 4 and gives way however sharp it is; at 5 s neither stopped short and the sharper one
    // wins. Equal sharpness keeps the pick, and a pick without a measure gives way to any member
    // measured above 0.
    const double pickLength = length(index.entry(p).shot);
    const double memberLength = length(index.entry(m).shot);
    const double longest = std::max(pickLength, memberLength);
    if (longest > 0 && pickLength < stoppedShort * longest) return true;
    if (longest > 0 && memberLength < stoppedShort * longest) return false;
    const std::optional<double> pickSharpness = entrySharpness(index, p);
    const double memberSharpness = entrySharpness(index, m).value_or(0);
    return pickSharpness ? memberSharpness > *pickSharpness : memberSharpness > 0;
}

} // namespace

std::string whyLine(const std::vector<std::string>& parts) {
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += partSeparator;
        line += parts[i];
    }
    return line;
}

std::optional<std::pair<std::string, std::int64_t>> mostFrequentKey(const std::map<std::string, std::int64_t>& counts) {
    // max_element returns the first of equal counts and the map runs in key order, which is what
    // settles a tie.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& x, const auto& y) { return x.second < y.second; });
    if (most == counts.end()) return std::nullopt;
    return *most;
}

std::optional<std::string> sharedChapter(const SearchIndex& index, const std::vector<std::size_t>& positions,
                                         std::size_t total) {
    std::map<std::string, std::int64_t> counts;
    for (std::size_t position : positions)
        if (const auto& chapter = index.values(position).chapter) ++counts[*chapter];
    const auto most = mostFrequentKey(counts);
    // Shots without a chapter still weigh in through the total: 4 of 5 reach 0.8 * 5 = 4 and set
    // the chapter, 7 of 10 stay under 8 and set none.
    if (!most || static_cast<double>(most->second) < chapterShare * static_cast<double>(total)) return std::nullopt;
    return most->first;
}

std::string cameraName(const Clip& clip) {
    return lowercased(clip.cameraLabel.value_or(clip.cameraModel.value_or("")));
}

std::string cameraText(const Clip& clip) { return clip.cameraLabel.value_or(clip.cameraModel.value_or(clip.filename)); }

TimeRange keyframeWindow(const Shot& shot, double longest) {
    const double start = shot.range.start;
    const double end = shot.range.end;
    const double span = end - start;
    if (span <= 0) return {start, start};
    const double window = std::min(span, longest);
    // A shot from 10 to 30 with its keyframe at 15 and a longest of 8 has a share of 0.25, so the
    // window starts at 15 - 8 * 0.25 = 13 and ends at 21. A keyframe outside the shot is clamped
    // to a share of 0 or 1, and the limits below then move the window back inside.
    const double share = span <= 1e-9 ? 0.5 : std::clamp((shot.keyframe - start) / span, 0.0, 1.0);
    double in = shot.keyframe - window * share;
    if (in < start) in = start;
    if (in + window > end) in = end - window;
    in = std::clamp(in, start, end);
    return {in, std::max(in + window, in)};
}

MomentCoverage coveragePicks(const SearchIndex& index, const Moment& moment, const std::vector<std::size_t>& members,
                             const CoverageOptions& options) {
    const RankingOptions ranking;
    std::vector<std::size_t> picks;
    std::int64_t setups = 0;
    for (std::size_t m : members) {
        // Each member is compared with the picks kept so far, which makes the member order matter:
        // the first shot of a setup opens it and a better take replaces it in place, so later
        // members are measured against the replacement.
        const auto take = std::find_if(picks.begin(), picks.end(), [&](std::size_t p) {
            return std::abs(recordedTime(index.entry(p)) - recordedTime(index.entry(m))) <= ranking.takeWindow &&
                   similarity(index, p, m) >= ranking.takeSimilarity;
        });
        if (take != picks.end()) {
            if (replacesTake(index, *take, m)) *take = m;
            continue;
        }
        // A setup past the policy's limit is still counted, so the row can report more setups than
        // it has picks.
        ++setups;
        if (static_cast<std::int64_t>(picks.size()) < moment.policy.limit) picks.push_back(m);
    }

    MomentCoverage row;
    row.moment = moment;
    for (std::size_t p : picks) {
        const IndexEntry& entry = index.entry(p);
        TimeRange range = keyframeWindow(entry.shot, ranking.hintMax);
        if (options.edges) {
            const auto [in, out] = selectEdges(index, p, std::nullopt, *options.edges, entry.shot.keyframe);
            range = {in, out};
        }
        std::vector<std::string> why{moment.name};
        const std::vector<std::string> names = allValueNames(index.values(p));
        why.insert(why.end(), names.begin(),
                   names.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, names.size())));
        why.push_back(cameraText(entry.clip));
        row.picks.push_back({entry.shot, entry.clip, range, whyLine(why)});
    }
    std::set<std::string> cameras;
    for (std::size_t m : members) {
        cameras.insert(cameraName(index.entry(m).clip));
        row.seconds += length(index.entry(m).shot);
    }
    const auto shots = static_cast<std::int64_t>(members.size());
    row.chapter = sharedChapter(index, members, members.size());
    row.mark = CoverageMarks::mark(shots, 1, moment.policy);
    row.shots = shots;
    row.setups = setups;
    // The most takes that one setup could have: with 7 shots in 3 setups, two setups hold at least
    // one each, which leaves 5.
    row.takes = shots - setups + 1;
    row.cameras = static_cast<std::int64_t>(cameras.size());
    row.angles = 1;
    return row;
}

std::pair<double, double> selectEdges(const SearchIndex& index, std::size_t position,
                                      std::optional<std::pair<double, double>> proposal,
                                      const SelectEdges::Options& options, double anchor) {
    const IndexEntry& entry = index.entry(position);
    std::vector<SelectEdges::Frame> frames;
    for (std::size_t i = 0; i < entry.frames.size(); ++i) {
        if (entry.frames.crop(i) != 1) continue;
        const std::span<const float> vector = entry.frames.embedding(i);
        frames.push_back({entry.frames.time(i), {vector.begin(), vector.end()}});
    }
    return SelectEdges::trim(SelectEdges::samples(std::move(frames)), proposal, options, anchor, entry.shot.range.start,
                             entry.shot.range.end);
}

std::optional<TimeRange> utteranceRange(const SearchIndex& index, const Clip& clip,
                                        const std::optional<SelectEdges::Options>& edges, double hitTime,
                                        double spanStart, double spanEnd) {
    const auto found = index.transcripts().find(clip.id);
    if (found == index.transcripts().end()) return std::nullopt;
    std::vector<TimeRange> segments;
    for (const TranscriptSegment& segment : found->second) segments.push_back(segment.range);
    // The neighbours used for padding below are found with prev and next, so the segments must
    // stand in time order.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TimeRange& x, const TimeRange& y) { return x.start < y.start; });
    // Both ends count here, so a hit exactly where two lines meet takes the earlier one. The
    // fallback below needs a true overlap; a line that only touches the span does not count.
    auto said = std::find_if(segments.begin(), segments.end(),
                             [&](const TimeRange& s) { return s.start <= hitTime && hitTime <= s.end; });
    if (said == segments.end())
        said = std::find_if(segments.begin(), segments.end(),
                            [&](const TimeRange& s) { return s.start < spanEnd && s.end > spanStart; });
    if (said == segments.end()) return std::nullopt;

    double in = 0;
    double out = 0;
    if (!edges) {
        in = std::max(0.0, said->start - 0.1);
        // A line from 10 to 12 becomes 9.9 to 12.15, or ends at 12.1 in a clip of that length. A
        // duration of 0 sets no limit.
        out = said->end + 0.15;
        if (clip.duration > 0) out = std::min(out, clip.duration);
    } else {
        const std::optional<double> previousEnd =
            said == segments.begin() ? std::nullopt : std::optional(std::prev(said)->end);
        const std::optional<double> nextStart =
            std::next(said) == segments.end() ? std::nullopt : std::optional(std::next(said)->start);
        const double upper = clip.duration > 0 ? clip.duration : said->end + edges->handle;
        std::tie(in, out) =
            SelectEdges::bounds(previousEnd, nextStart, said->start, said->end, 0, upper, edges->handle);
    }
    // Written as a negation, the test refuses a NaN edge too, not just an empty or reversed range.
    if (!(in < out)) return std::nullopt;
    return TimeRange{in, out};
}

std::optional<double> entrySharpness(const SearchIndex& index, std::size_t position) {
    return index.entry(position).number("sharpness");
}

double hitSharpness(const SearchIndex& index, const ShotResult& hit,
                    const std::unordered_map<ShotID, std::size_t>& positions) {
    const auto position = positions.find(hit.shot.id);
    // A position past the end of the index is treated like a hit without a measure, so no entry is
    // read out of range.
    if (position == positions.end() || position->second >= index.size()) return 0;
    return entrySharpness(index, position->second).value_or(0);
}

void sortBySharpness(const SearchIndex& index, std::vector<ShotResult>& hits,
                     const std::unordered_map<ShotID, std::size_t>& positions) {
    std::vector<std::pair<double, ShotResult>> keyed;
    keyed.reserve(hits.size());
    for (ShotResult& hit : hits) {
        const double sharpness = hitSharpness(index, hit, positions);
        keyed.emplace_back(sharpness, std::move(hit));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    hits.clear();
    for (auto& [sharpness, hit] : keyed) hits.push_back(std::move(hit));
}

std::optional<Voice> mainVoice(ClipID clip, const ProjectVoices& voices, double start, double end) {
    const auto turns = voices.find(clip);
    if (turns == voices.end()) return std::nullopt;
    std::map<std::string, std::pair<double, const Voice*>> heard;
    for (const VoicedTurn& voiced : turns->second) {
        const double overlap = voiced.turn.range.overlap({start, end});
        if (!(overlap > 0)) continue;
        auto& [seconds, voice] = heard[voiced.voice.key];
        // Turns add up by voice key: two turns of 3 s and 2 s outweigh another voice's single 4 s.
        seconds += overlap;
        // The pointer goes into the caller's voices, which outlive this call; the chosen voice is
        // copied out on return.
        voice = &voiced.voice;
    }
    const std::pair<double, const Voice*>* longest = nullptr;
    for (const auto& [key, seconds] : heard)
        if (!longest || seconds.first > longest->first) longest = &seconds;
    if (!longest) return std::nullopt;
    return *longest->second;
}

} // namespace tarnix
