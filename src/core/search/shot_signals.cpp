/*
 * Works out what besides the image match speaks for a shot, and turns ranked positions into
 * results. The constructor of SignalFiller does once whatever depends only on the query: it groups
 * transcript hits by clip, scales ranks and marks the label words that match. fill then looks up
 * those tables for one index position at a time and writes reason texts only when asked.
 * buildResults joins the ranking with the signals and hits kept in the RunState, while
 * browseResults lists positions that have no score. All positions refer to the same index, so they
 * hold only while it is unchanged.
 */
#include "core/search/shot_signals.h"

#include <algorithm>

#include "core/search/attribute_values.h"
#include "domain/base/text.h"
#include "domain/footage/camera_motion.h"
#include "domain/search/search_words.h"
#include "media/word_joining.h"

namespace tarnix {

namespace {

std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& piece : texts) {
        if (!text.empty()) text += ", ";
        text += piece;
    }
    return text;
}

// The loop runs one step past the end so that the last piece is added as well. Empty pieces are
// kept: "a__b" cut at "_" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> splitAt(std::string_view text, std::string_view separators) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && separators.find(text[i]) == std::string_view::npos) continue;
        pieces.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return pieces;
}

std::optional<std::string> textOf(const IndexEntry& entry, const std::string& name) {
    const auto found = entry.text.find(name);
    if (found == entry.text.end()) return std::nullopt;
    return found->second;
}

// The first transcript segment of the clip that overlaps the shot.
const TranscriptSegment* firstSegmentWithin(const SearchIndex& index, const Shot& shot) {
    const auto segments = index.transcripts().find(shot.clipID);
    if (segments == index.transcripts().end()) return nullptr;
    for (const TranscriptSegment& segment : segments->second)
        if (segment.range.overlaps(shot.range)) return &segment;
    return nullptr;
}

} // namespace

// Pairs each sound label with the query words that ask for it. A word may stand under several
// labels, as "song" does under music and singing, and then asks for all of them. Words are
// compared whole with lowercased query words, so entries must be lowercase. The table is built on
// the first call and lasts as long as the program.
const std::vector<std::pair<std::string, std::vector<std::string>>>& soundVocabulary() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> vocabulary{
        {"laughter", {"laugh", "laughing", "laughs", "giggle", "giggling"}},
        {"applause", {"applause", "clap", "clapping", "claps"}},
        {"cheering", {"cheer", "cheering", "cheers"}},
        {"crowd", {"crowd", "audience"}},
        {"music", {"music", "song", "band", "dj", "playing"}},
        {"singing", {"sing", "singing", "song", "singer"}},
        {"speech", {"talking", "talk", "speaking", "speech", "interview", "vows", "toast", "conversation"}},
        {"dog", {"dog", "dogs", "puppy", "bark", "barking"}},
        {"cat", {"cat", "meow"}},
        {"door", {"door"}},
        {"bell", {"bell", "bells"}},
        {"fireworks", {"fireworks"}},
        {"rain", {"rain", "raining"}},
        {"wind", {"wind", "windy"}},
        {"car_horn", {"horn"}},
        {"engine", {"engine", "car"}},
        {"water", {"water", "waves", "sea", "ocean", "river"}},
        {"baby_crying", {"baby", "crying"}},
        {"crying", {"crying", "tears"}},
    };
    return vocabulary;
}

// Hyphens go before the text is split, so "close-up" becomes "closeup". Words under three
// characters are dropped, and endings are cut by letters alone: "dogs barking" gives "dogs",
// "dog", "barking" and "bark", while "dancing" adds "danc". The full word stays in the set beside
// the shortened one.
std::set<std::string> queryWords(std::string_view text) {
    std::string cleaned = lowercased(text);
    std::erase(cleaned, '-');
    std::set<std::string> words;
    for (const std::string& word : wordRuns(cleaned, WordCharacters::letters)) {
        if (characterCount(word) < 3) continue;
        words.insert(word);
        if (word.ends_with("s")) words.insert(word.substr(0, word.size() - 1));
        if (word.ends_with("ing")) words.insert(word.substr(0, word.size() - 3));
    }
    return words;
}

std::set<std::string> soundLabelsForWords(const std::set<std::string>& words) {
    std::set<std::string> labels;
    for (const auto& [label, names] : soundVocabulary())
        if (std::any_of(names.begin(), names.end(), [&](const std::string& name) { return words.contains(name); }))
            labels.insert(label);
    return labels;
}

// A label matches through the vocabulary or through one of its own parts. The query word "car"
// thus matches "car_horn" by its first part, although the vocabulary lists only "horn" for that
// label.
bool soundLabelMatches(std::string_view label, const std::set<std::string>& words,
                       const std::set<std::string>& vocabularyLabels) {
    if (vocabularyLabels.contains(std::string(label))) return true;
    const std::vector<std::string> parts = splitAt(lowercased(label), "_ ");
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) { return words.contains(part); });
}

// Fewer than two ranks give no range to measure against, so the default strength is returned.
RankStrength RankStrength::over(const std::vector<double>& ranks) {
    if (ranks.size() < 2) return {};
    const auto [lo, hi] = std::minmax_element(ranks.begin(), ranks.end());
    return {*lo, *hi};
}

// Lower ranks are better: among -8, -5 and -2 the strengths are 1, 0.5 and 0. Without a real range
// every hit counts in full, which also avoids a division by zero.
float RankStrength::operator()(double rank) const {
    if (!(lo < hi)) return 1;
    return static_cast<float>((hi - rank) / (hi - lo));
}

// Scores up to the floor become 0 and the rest are stretched over what remains: with a floor of
// 0.3, 0.65 becomes 0.5 and 1 stays 1. The smallest spread of 0.001 keeps a floor of 1 from
// dividing by zero.
std::vector<float> floorScale(std::vector<float> scores, float floor) {
    const float spread = std::max(1 - floor, 0.001f);
    for (float& score : scores) score = score > floor ? (score - floor) / spread : 0;
    return scores;
}

std::optional<std::pair<double, std::string>> saidPhrase(const std::vector<TranscriptWord>& words,
                                                         const std::set<std::string, std::less<>>& searchWords,
                                                         double shotStart, double shotEnd) {
    for (std::size_t k = 0; k < words.size(); ++k) {
        const double time = words[k].range.start;
        // Words may begin up to half a second before the shot: for a shot from 10 to 14, those
        // starting from 9.5 up to but not including 14 count. The time returned can therefore lie
        // before the shot, and fillSaid clamps it.
        if (time < shotStart - 0.5 || time >= shotEnd) continue;
        const std::string token(trimmedPunctuation(lowercased(words[k].text)));
        // Besides whole words, a search word of at least four characters matches as a beginning:
        // "dance" finds "danced", but "cat" does not find "category".
        const bool matching = searchWords.contains(token) ||
                              std::any_of(searchWords.begin(), searchWords.end(),
                                          [&](const auto& w) { return characterCount(w) > 3 && token.starts_with(w); });
        if (!matching) continue;
        // The phrase takes up to three words before the match and six after it. For k = 5 among 20
        // words it runs from 2 to 11, with an ellipsis at both ends because words are left out
        // there.
        const std::size_t from = k > 3 ? k - 3 : 0;
        const std::size_t to = std::min(k + 7, words.size());
        std::vector<std::string> window;
        for (std::size_t w = from; w < to; ++w) window.push_back(words[w].text);
        std::string phrase = joinWords(window);
        if (k > 3) phrase = "\u2026" + phrase;
        if (k + 7 < words.size()) phrase += "\u2026";
        return std::pair{time, phrase};
    }
    return std::nullopt;
}

// A missing match counts as -1, so a shot without an image score is weak unless text evidence or
// its being a marked example speaks for it. A match equal to strongMatch is not weak.
bool isWeakHit(bool evidence, std::optional<float> match, float strongMatch, bool example) {
    return !evidence && match.value_or(-1) < strongMatch && !example;
}

// A text of n characters has n + 1 boundaries, both ends included, so "abc" cut to 2 ends at the
// third boundary and gives "ab". Cutting at grapheme boundaries keeps an accent or a joined emoji
// in one piece.
std::string firstCharacters(std::string_view text, std::size_t n) {
    const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    if (boundaries.size() <= n + 1) return std::string(text);
    return std::string(text.substr(0, boundaries[n]));
}

// An empty list of means stands for no examples on that side. One that is not empty needs a value
// for each index position, because fill reads it by position.
SignalFiller::SignalFiller(const RunState& run, std::vector<float> positiveMeans, std::vector<float> negativeMeans)
    : run_(run), positiveMeans_(std::move(positiveMeans)), negativeMeans_(std::move(negativeMeans)) {
    const RankInputs& inputs = run.inputs;
    const RankingOptions& options = inputs.options;
    // Pointers into inputs.said are kept, so the inputs must outlive the filler and that list must
    // not change meanwhile.
    for (const TranscriptHit& hit : inputs.said) spoken_[hit.segment.clipID].push_back(&hit);
    for (std::string& word : searchWords(inputs.parsed.text)) searchWords_.insert(std::move(word));
    queryWords_ = queryWords(inputs.parsed.text);
    vocabularyLabels_ = soundLabelsForWords(queryWords_);
    for (const ShotGrammar::Cue cue : ShotGrammar::cues(inputs.parsed.text)) {
        // Cues whose boost is 0 are left out here; when none remain, fill skips the grammar step
        // altogether.
        const float weight = ShotGrammar::isMovement(cue) ? options.moveBoost : options.grammarBoost;
        if (weight > 0) cues_.emplace_back(cue, weight);
    }
    // Each source is scaled over its own hits, so that the ranks of one full-text search are not
    // measured against those of another. The vector is only reused and is emptied in between.
    std::vector<double> ranks;
    for (const auto& [shot, rank] : inputs.ocr) ranks.push_back(rank);
    ocrStrength_ = RankStrength::over(ranks);
    ranks.clear();
    for (const TranscriptHit& hit : inputs.said) ranks.push_back(hit.rank);
    saidStrength_ = RankStrength::over(ranks);
    ranks.clear();
    for (const auto& [shot, match] : inputs.annotated) ranks.push_back(match.rank);
    noteStrength_ = RankStrength::over(ranks);
    if (inputs.sentenceVector)
        semantic_ = floorScale(inputs.index->transcriptScores(*inputs.sentenceVector), options.semanticFloor);
    // Names are compared once per distinct word of the index, not once per shot; fillNamed then
    // needs only a lookup by id.
    if (!queryWords_.empty()) {
        for (const std::string_view family :
             {Attribute::subject, Attribute::activity, Attribute::setting, Attribute::framing}) {
            const std::size_t slot = ValueWords::attributeSlot(family);
            labelWords_.emplace_back(slot, matchingWords(slot));
        }
        personWords_ = matchingWords(ValueWords::attributeSlot(Attribute::person));
    }
}

// Each word goes through matchingNames as a list of one, so the signals and the names given as
// reasons follow the same rule.
std::vector<bool> SignalFiller::matchingWords(std::size_t attribute) const {
    std::vector<bool> matching(run_.words.wordCount(attribute));
    for (std::uint32_t id = 0; id < matching.size(); ++id)
        matching[id] = !matchingNames({run_.words.word(attribute, id)}).empty();
    return matching;
}

// The table must come from matchingWords for the same attribute, since the ids of the position
// index straight into it.
bool SignalFiller::anyMatching(std::size_t position, std::size_t attribute, const std::vector<bool>& matching) const {
    const auto [first, last] = run_.words.ids(position, attribute);
    return std::any_of(first, last, [&](std::uint32_t id) { return matching[id]; });
}

// One matching piece is enough: "golden retriever" is kept for the query word "retriever".
std::vector<std::string> SignalFiller::matchingNames(const std::vector<std::string>& names) const {
    std::vector<std::string> matching;
    for (const std::string& name : names) {
        const std::vector<std::string> pieces = splitAt(name, " ");
        if (std::any_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return queryWords_.contains(p); }))
            matching.push_back(name);
    }
    return matching;
}

std::pair<Signal, HitInfo> SignalFiller::fill(std::size_t i, const SearchIndex::ShotScore& score, bool reasons) const {
    const RankInputs& inputs = run_.inputs;
    const IndexEntry& entry = inputs.index->entry(i);
    const Shot& shot = entry.shot;
    Signal signal;
    // The moment starts as the one scored best, or the keyframe when there is none; fillSaid may
    // move it to where the words are spoken.
    HitInfo hit{score.hitTime.value_or(shot.keyframe), score.hitRange, {}};
    fillWritten(entry, signal, hit, reasons);
    fillSaid(shot, signal, hit, reasons);
    if (!queryWords_.empty()) fillNamed(i, inputs.index->values(i), signal, hit, reasons);
    if (!cues_.empty()) fillGrammar(entry, signal, hit, reasons);
    // Likeness to good examples minus likeness to bad ones: 0.6 and 0.2 give 0.4, and the value
    // turns negative when the bad ones are closer.
    signal.like =
        (positiveMeans_.empty() ? 0.0f : positiveMeans_[i]) - (negativeMeans_.empty() ? 0.0f : negativeMeans_[i]);
    // Tested after fillSaid, because similarity in meaning counts only where the words themselves
    // were not found. Otherwise the same speech would be credited twice.
    if (!semantic_.empty() && semantic_[i] > 0 && signal.said == 0) {
        signal.about = semantic_[i];
        if (const TranscriptSegment* segment = reasons ? firstSegmentWithin(*inputs.index, shot) : nullptr)
            hit.why.push_back("about: " + firstCharacters(segment->text, 60));
    }
    return {signal, std::move(hit)};
}

void SignalFiller::fillWritten(const IndexEntry& entry, Signal& signal, HitInfo& hit, bool reasons) const {
    const RankInputs& inputs = run_.inputs;
    if (const auto note = inputs.annotated.find(entry.shot.id); note != inputs.annotated.end()) {
        // Strength from 0 to 1 is mapped to 0.5 to 1, so even the lowest ranked hit counts half
        // and stays distinct from no hit at all. On-screen text and speech below use the same
        // mapping.
        signal.note = noteStrength_(note->second.rank) * 0.5f + 0.5f;
        if (reasons) hit.why.push_back("note: " + firstCharacters(note->second.text, 60));
    }
    if (const auto ocr = inputs.ocr.find(entry.shot.id); ocr != inputs.ocr.end()) {
        // A full-text hit counts only if the index entry holds the text too, since the reason is
        // quoted from there.
        if (const auto text = textOf(entry, "text")) {
            signal.ocr = ocrStrength_(ocr->second) * 0.5f + 0.5f;
            if (reasons) hit.why.push_back("text: " + firstCharacters(*text, 40));
        }
    }
}

void SignalFiller::fillSaid(const Shot& shot, Signal& signal, HitInfo& hit, bool reasons) const {
    const auto lines = spoken_.find(shot.clipID);
    if (lines == spoken_.end()) return;
    // Hits are kept per clip, so the first one whose segment overlaps this shot is taken, in the
    // order the transcript search gave them.
    const auto line = std::find_if(lines->second.begin(), lines->second.end(),
                                   [&](const TranscriptHit* said) { return said->segment.range.overlaps(shot.range); });
    if (line == lines->second.end()) return;
    const RankingOptions& options = run_.inputs.options;
    const TranscriptSegment& segment = (*line)->segment;
    signal.said = saidStrength_((*line)->rank) * 0.5f + 0.5f;
    // The segment can reach beyond the shot, so its matching word may lie outside; the moment then
    // falls back to the start of the segment.
    if (const auto phrase = saidPhrase(segment.words, searchWords_, shot.range.start, shot.range.end)) {
        if (reasons) hit.why.push_back("said: " + phrase->second);
        // Starts 0.3 seconds early so that the word is not cut off, but not before the shot: a
        // word at 12.0 in a shot from 11.8 gives 11.8, not 11.7.
        hit.hitTime = std::max(shot.range.start, phrase->first - 0.3);
    } else {
        if (reasons) hit.why.push_back("said: " + firstCharacters(segment.text, 60));
        hit.hitTime = std::max(shot.range.start, segment.range.start);
    }
    // Built from the moment just set, so it must come after both branches; it replaces the range
    // that came with the score.
    if (options.hintRange)
        hit.hitRange = RangeHint::suggest(hit.hitTime, hit.hitTime, segment.range.end, options.hintMin, options.hintMax,
                                          shot.range.start, shot.range.end);
}

void SignalFiller::fillNamed(std::size_t i, const AttributeValues& values, Signal& signal, HitInfo& hit,
                             bool reasons) const {
    const RankingOptions& options = run_.inputs.options;
    // A boost of 0 switches its signal off along with its reason, here and for labels and people
    // below.
    if (options.soundBoost > 0) {
        std::vector<std::string> heard;
        for (const std::string& label : values.soundLabels)
            if (soundLabelMatches(label, queryWords_, vocabularyLabels_)) heard.push_back(label);
        if (!heard.empty()) {
            signal.sound = true;
            if (reasons) hit.why.push_back("heard: " + joined(heard));
        }
    }
    if (options.labelBoost > 0 && std::any_of(labelWords_.begin(), labelWords_.end(), [&](const auto& family) {
            return anyMatching(i, family.first, family.second);
        })) {
        signal.label = true;
        if (reasons) hit.why.push_back("labeled: " + joined(matchingNames(allValueNames(values))));
    }
    if (options.personBoost > 0 && anyMatching(i, ValueWords::attributeSlot(Attribute::person), personWords_)) {
        signal.person = true;
        if (reasons) {
            std::vector<std::string> people = matchingNames(valueNames(Attribute::person, values));
            std::sort(people.begin(), people.end());
            hit.why.push_back("who: " + joined(people));
        }
    }
}

void SignalFiller::fillGrammar(const IndexEntry& entry, Signal& signal, HitInfo& hit, bool reasons) const {
    const auto moves = CameraMotion::labels(entry.numeric, textOf(entry, "framing"));
    // The cues add up: a weight of 0.1 with a fit of 1 and one of 0.05 with a fit of 0.5 give
    // 0.125.
    for (const auto& [cue, weight] : cues_)
        signal.grammar += weight * static_cast<float>(
                                       ShotGrammar::fit(cue, entry.number("face_size"), entry.number("motion"), moves));
    if (signal.grammar > 0 && reasons) {
        std::vector<std::string> phrases;
        for (const auto& [cue, weight] : cues_) phrases.emplace_back(ShotGrammar::title(cue));
        hit.why.push_back("shot: " + joined(phrases));
    }
}

std::vector<ShotResult> buildResults(const RankedList& ranked, const TakeGroups& groups, const RunState& run) {
    const SearchIndex& index = *run.inputs.index;
    // A position whose hit was not filled gets no moment, no range and no reasons, but is still
    // returned.
    const auto resultOf = [&](std::size_t i, float score, std::vector<ShotResult> takes) {
        const IndexEntry& entry = index.entry(i);
        const std::optional<HitInfo>& hit = run.hits[i];
        return ShotResult(entry.shot, entry.clip, score, hit ? std::optional(hit->hitTime) : std::nullopt,
                          hit ? hit->hitRange : std::nullopt, hit ? hit->why : std::vector<std::string>{},
                          allValueNames(index.values(i)), entry.annotated, std::move(takes));
    };
    std::vector<ShotResult> results;
    results.reserve(ranked.size());
    for (const auto& [i, score] : ranked) {
        std::vector<ShotResult> takes;
        // Takes are built with an empty list of their own, so groups go one level deep.
        if (const auto group = groups.find(i); group != groups.end())
            for (const auto& [take, takeScore] : group->second) takes.push_back(resultOf(take, takeScore, {}));
        ShotResult result = resultOf(i, score, std::move(takes));
        result.seen = index.entry(i).seen;
        // Match, evidence and weakness are judged only for a query with text, and only on the
        // leading result, not on the takes under it.
        if (!run.inputs.parsed.text.empty()) {
            // Without an image score the match stays unset, which isWeakHit reads as -1.
            if (run.visual[i]) result.match = run.base[i];
            result.evidence = run.signals[i].hasTextEvidence();
            result.weak = isWeakHit(result.evidence, result.match, run.inputs.options.strongMatch,
                                    run.positives.contains(result.shot.id));
        }
        results.push_back(std::move(result));
    }
    return results;
}

// Keeps the order of the positions given. There is no query to explain, so the reasons tell what
// the shot contains: its first overlapping speech, then its sound labels.
std::vector<ShotResult> browseResults(const std::vector<std::size_t>& positions, const SearchIndex& index) {
    std::vector<ShotResult> results;
    results.reserve(positions.size());
    for (const std::size_t i : positions) {
        const AttributeValues& values = index.values(i);
        const IndexEntry& entry = values.entry;
        std::vector<std::string> why;
        if (values.hasSpeech)
            if (const TranscriptSegment* segment = firstSegmentWithin(index, entry.shot))
                why.push_back("said: " + firstCharacters(segment->text, 60));
        if (!values.soundLabels.empty()) why.push_back(joined({values.soundLabels.begin(), values.soundLabels.end()}));
        ShotResult result(entry.shot, entry.clip, 0, std::nullopt, std::nullopt, std::move(why), allValueNames(values),
                          entry.annotated, {});
        result.seen = entry.seen;
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace tarnix
