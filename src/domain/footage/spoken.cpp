/*
 * Merges the transcript segments of many clips into one ordered list of passages. lines does the
 * work: it drops segments it cannot place, sorts the rest by sortKey, folds echoes from other
 * clips into the first copy, and then cuts the result with closePassage wherever a silence or a
 * change of undated clip calls for it. words and sameLine decide what counts as an echo, voice and
 * shotAt fill in who spoke and where. The order of these steps matters, because both the echo
 * search and the silence test rely on lines already sorted by time.
 */
#include "domain/footage/spoken.h"

#include <algorithm>
#include <limits>
#include <map>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix::Spoken {

namespace {

// A copy another camera heard: few words must match exactly, more need
// the overlap share.
bool sameLine(const std::set<std::string>& a, const std::set<std::string>& b) {
    // The share is taken of the smaller set, so a short hearing can match a longer one. Sets of 5
    // and 8 words with 3 in common give 3 / 5 = 0.6, which is just enough; a set of 2 words
    // matches nothing but the same 2 words.
    const std::size_t smaller = std::min(a.size(), b.size());
    if (smaller < 3) return a == b;
    std::size_t common = 0;
    for (const auto& word : a) common += b.count(word);
    return static_cast<double>(common) / static_cast<double>(smaller) >= echoOverlap;
}

// Returns the first listed shot that covers the start, so the order of the list decides where two
// shots fit. A shot's end is exclusive: a line that starts exactly there belongs to a later shot
// or to none.
std::optional<ShotID> shotAt(const std::unordered_map<ClipID, std::vector<Shot>>& shots, ClipID clip, double start) {
    const auto found = shots.find(clip);
    if (found == shots.end()) return std::nullopt;
    for (const auto& shot : found->second)
        // A hundredth of slack: a line the recogniser starts a little early
        // still belongs to the shot it opens.
        if (shot.range.start <= start + 0.01 && shot.range.end > start) return shot.id;
    return std::nullopt;
}

// at throws when the clip has no shot list, so this may be called only with an ID that shotAt
// found for the same clip, as lines does.
bool isRejected(const std::unordered_map<ClipID, std::vector<Shot>>& shots, ClipID clip, ShotID id) {
    const auto& list = shots.at(clip);
    return std::any_of(list.begin(), list.end(), [&](const Shot& shot) { return shot.id == id && shot.rejected; });
}

// An absent date stays absent, which is how lines of undated clips come to have neither a start
// nor an end on the clock.
std::optional<Date> plus(const std::optional<Date>& date, double seconds) {
    return date ? std::optional(Date{date->secondsSince1970 + seconds}) : std::nullopt;
}

} // namespace

// Repeated words count once, since the result is a set: "Don't, don't stop" gives "don't" and
// "stop". Marks are accepted beside letters and numbers so that an accent stored as its own code
// point does not split a word.
std::set<std::string> words(std::string_view text) {
    const std::string lower = lowercased(text);
    const auto unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(lower.data(), static_cast<std::int32_t>(lower.size())));
    std::set<std::string> result;
    icu::UnicodeString run;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        std::string word;
        run.toUTF8String(word);
        result.insert(std::move(word));
        run.remove();
    };
    // Steps by code point rather than by UTF-16 unit, so a character made of two units is
    // classified and copied whole.
    for (std::int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        const UChar32 c = unicode.char32At(i);
        if (c == '\'' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)))
            run.append(c);
        else
            flush();
    }
    // A run that reaches the end of the text has no separator after it to flush it.
    flush();
    return result;
}

std::optional<Voice> voice(const std::vector<VoicedTurn>& turns, double start, double end) {
    const VoicedTurn* best = nullptr;
    double bestOverlap = 0;
    for (const auto& turn : turns) {
        const double overlap = turn.turn.range.overlap({start, end});
        // The strict comparison keeps the earlier turn on a tie, and a turn that merely touches
        // the stretch, with no overlap, is never chosen.
        if (overlap > 0 && overlap > bestOverlap) {
            best = &turn;
            bestOverlap = overlap;
        }
    }
    return best ? std::optional(best->voice) : std::nullopt;
}

std::pair<std::int64_t, double> sortKey(const TranscriptSegment& segment,
                                        const std::unordered_map<ClipID, const Clip*>& clips,
                                        const std::unordered_map<ClipID, std::int64_t>& undatedRanks) {
    const auto found = clips.find(segment.clipID);
    // A segment of an unknown clip sorts after everything else; lines filters such segments out
    // before it sorts.
    if (found == clips.end()) return {std::numeric_limits<std::int64_t>::max(), 0};
    if (const auto& recordedAt = found->second->recordedAt)
        return {0, recordedAt->secondsSince1970 + segment.range.start};
    // at throws for an undated clip without a rank, so the caller must rank them all. Ranks have
    // to start at 1, because 0 belongs to dated speech.
    return {undatedRanks.at(segment.clipID), segment.range.start};
}

void closePassage(std::vector<SpokenLine>& current, std::vector<SpokenPassage>& passages) {
    if (current.empty()) return;
    std::map<std::string, std::int64_t> counts;
    for (const auto& line : current)
        if (line.speaker) ++counts[*line.speaker];
    // The map hands the names over in alphabetical order and the stable sort keeps that order
    // among equal counts: Ann 2, Bob 3, Cid 2 becomes Bob, Ann, Cid.
    std::vector<std::pair<std::string, std::int64_t>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    SpokenPassage passage;
    passage.start = current.front().at;
    // This refers into current, so the end must be worked out before the lines are moved away.
    const auto& last = current.back();
    passage.end = plus(last.at, last.range.end - last.range.start);
    for (const auto& [name, count] : ranked) passage.speakers.push_back(name);
    passage.lines = std::move(current);
    passages.push_back(std::move(passage));
    // A moved-from vector has no promised content, so it is cleared before the caller gathers the
    // next passage in it.
    current.clear();
}

std::vector<SpokenPassage> lines(const std::vector<TranscriptSegment>& segments, const std::vector<Clip>& clips,
                                 const std::unordered_map<ClipID, std::vector<Shot>>& shots,
                                 const std::unordered_map<ClipID, std::vector<VoicedTurn>>& voices,
                                 const std::unordered_set<ShotID>& falseStarts) {
    // Holds pointers into clips, which must stay unchanged while the index is in use.
    std::unordered_map<ClipID, const Clip*> index;
    std::vector<ClipID> undated;
    for (const auto& clip : clips) {
        index.emplace(clip.id, &clip);
        if (!clip.recordedAt) undated.push_back(clip.id);
    }
    std::sort(undated.begin(), undated.end(), [](ClipID a, ClipID b) { return a.raw < b.raw; });
    std::unordered_map<ClipID, std::int64_t> ranks;
    for (std::size_t i = 0; i < undated.size(); ++i) ranks.emplace(undated[i], static_cast<std::int64_t>(i + 1));

    std::vector<const TranscriptSegment*> kept;
    for (const auto& segment : segments)
        if (index.contains(segment.clipID) && !trimmedSpacesAndTabs(segment.text).empty()) kept.push_back(&segment);
    // Segments with equal keys keep their input order, so the first one listed becomes the copy
    // that others fold into.
    std::stable_sort(kept.begin(), kept.end(), [&](const TranscriptSegment* a, const TranscriptSegment* b) {
        return sortKey(*a, index, ranks) < sortKey(*b, index, ranks);
    });

    std::vector<SpokenLine> all;
    std::vector<std::set<std::string>> wordSets;
    for (const auto* segment : kept) {
        const Clip& clip = *index.at(segment->clipID);
        const auto at = plus(clip.recordedAt, segment->range.start);
        auto wordSet = words(segment->text);

        bool folded = false;
        // Without a date there is no common clock to compare clips on, and without words there is
        // nothing to match.
        if (at && !wordSet.empty())
            for (std::size_t i = all.size(); i-- > 0;) {
                auto& earlier = all[i];
                // Earlier entries lie even further back, so the search can stop here. Only first
                // copies are in the list, so a fold does not stretch the window: with copies at 0,
                // 10 and 20 seconds, the second folds into the first, but the third starts a line
                // of its own.
                if (!earlier.at || at->secondsSince1970 - earlier.at->secondsSince1970 > echoWindow) break;
                // Words repeated within one clip were really said twice and stay separate lines.
                if (earlier.clip == segment->clipID || wordSets[i].empty()) continue;
                if (sameLine(wordSets[i], wordSet)) {
                    // One clip can fold into the same line more than once, for instance when its
                    // recogniser cut the sentence in two; it is still listed once.
                    if (std::find(earlier.alsoOn.begin(), earlier.alsoOn.end(), segment->clipID) ==
                        earlier.alsoOn.end())
                        earlier.alsoOn.push_back(segment->clipID);
                    folded = true;
                    break;
                }
            }
        // Of a folded segment nothing but its clip ID survives; text, shot and speaker come from
        // the first copy.
        if (folded) continue;

        SpokenLine line;
        line.clip = segment->clipID;
        line.shot = shotAt(shots, segment->clipID, segment->range.start);
        line.range = segment->range;
        line.at = at;
        line.text = std::string(trimmedSpacesAndTabs(segment->text));
        line.words = segment->words;
        const auto turns = voices.find(segment->clipID);
        if (turns != voices.end())
            if (const auto heard = voice(turns->second, segment->range.start, segment->range.end)) {
                line.speaker = heard->display();
                line.speakerKey = heard->key;
            }
        // The test of line.shot comes first because both checks after it need a shot.
        line.dimmed = line.shot && (falseStarts.contains(*line.shot) || isRejected(shots, segment->clipID, *line.shot));
        all.push_back(std::move(line));
        // wordSets runs parallel to all, index for index, so the two must grow together.
        wordSets.push_back(std::move(wordSet));
    }

    std::vector<SpokenPassage> passages;
    std::vector<SpokenLine> current;
    std::optional<Date> previousEnd;
    std::optional<ClipID> previousClip;
    for (auto& line : all) {
        // Silence runs from the end of the previous line to the start of this one. After a line
        // that ends at 105, one at 225 is exactly 120 seconds later and stays in the passage; one
        // at 226 opens a new one.
        const bool longSilence =
            line.at && previousEnd && line.at->secondsSince1970 - previousEnd->secondsSince1970 > passageGap;
        const bool undatedAfterDated = !line.at && previousEnd;
        // Undated lines are split by clip and never by silence. For the very first line this is
        // true as well, and closePassage then does nothing because current is empty.
        const bool newUndatedClip = !line.at && !previousEnd && (!previousClip || *previousClip != line.clip);
        if (longSilence || undatedAfterDated || newUndatedClip) closePassage(current, passages);
        // Becomes absent after an undated line, so undatedAfterDated holds just once, at the step
        // from dated to undated speech.
        previousEnd = plus(line.at, line.range.end - line.range.start);
        previousClip = line.clip;
        current.push_back(std::move(line));
    }
    // The last passage has no later line to close it.
    closePassage(current, passages);
    return passages;
}

} // namespace tarnix::Spoken

// Takes in the same fields as the defaulted equality; a field added to the struct belongs here too
// if lines that differ in it should tend to hash apart.
std::size_t std::hash<tarnix::SpokenLine>::operator()(const tarnix::SpokenLine& line) const noexcept {
    std::size_t seed = std::hash<tarnix::ClipID>{}(line.clip);
    tarnix::hashCombine(seed, tarnix::hashOptional(line.shot));
    tarnix::hashCombine(seed, std::hash<tarnix::TimeRange>{}(line.range));
    tarnix::hashCombine(seed, tarnix::hashOptional(line.at));
    tarnix::hashCombine(seed, std::hash<std::string>{}(line.text));
    for (const auto& word : line.words) tarnix::hashCombine(seed, std::hash<tarnix::TranscriptWord>{}(word));
    tarnix::hashCombine(seed, tarnix::hashOptional(line.speaker));
    tarnix::hashCombine(seed, tarnix::hashOptional(line.speakerKey));
    tarnix::hashCombine(seed, std::hash<bool>{}(line.dimmed));
    for (const auto& clip : line.alsoOn) tarnix::hashCombine(seed, std::hash<tarnix::ClipID>{}(clip));
    return seed;
}

std::size_t std::hash<tarnix::SpokenPassage>::operator()(const tarnix::SpokenPassage& passage) const noexcept {
    std::size_t seed = tarnix::hashOptional(passage.start);
    tarnix::hashCombine(seed, tarnix::hashOptional(passage.end));
    for (const auto& speaker : passage.speakers) tarnix::hashCombine(seed, std::hash<std::string>{}(speaker));
    for (const auto& line : passage.lines) tarnix::hashCombine(seed, std::hash<tarnix::SpokenLine>{}(line));
    return seed;
}
