#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/search/rank_inputs.h"
#include "core/search/takes.h"
#include "domain/footage/transcript.h"
#include "domain/search/shot_grammar.h"
#include "domain/search/shot_result.h"

namespace tarnix {

// How strongly one candidate shot is tied to the words of the query beside
// its picture similarity.
struct Signal {
    float note = 0; // 0.5 to 1 when a note matches
    float ocr = 0; // on-screen text, likewise
    float said = 0; // a spoken line, likewise
    bool sound = false;
    bool label = false;
    bool person = false;
    float like = 0; // closeness to the positive examples less the negative ones
    float about = 0; // 0 to 1: what is said is close in meaning
    float grammar = 0; // agreement with the query's shot-grammar cues

    // Grammar and likeness are no evidence of the words.
    bool hasTextEvidence() const { return note > 0 || ocr > 0 || said > 0 || about > 0 || sound || label || person; }
};

// A hit is weak when nothing but its pictures ties it to the words (no
// `evidence`) and they match the words less than `strongMatch`, unless it
// is an example of what is wanted.
bool isWeakHit(bool evidence, std::optional<float> match, float strongMatch, bool example);

// Where a hit lies in its clip and why it was found, reasons in the order
// note, text, said, heard, labeled, who, shot, about.
struct HitInfo {
    double hitTime = 0;
    std::optional<TimeRange> hitRange;
    std::vector<std::string> why;
};

// Each sound label and the query words that name it.
const std::vector<std::pair<std::string, std::vector<std::string>>>& soundVocabulary();

// The words of at least three letters, lower case, with "-" removed, each
// also without a final "s" and without a final "ing".
std::set<std::string> queryWords(std::string_view text);
std::set<std::string> soundLabelsForWords(const std::set<std::string>& words);
// The label is one the words name, or one of its parts is one of the words.
bool soundLabelMatches(std::string_view label, const std::set<std::string>& words,
                       const std::set<std::string>& vocabularyLabels);

// The strength of a full-text rank among the run's ranks: the best 1, the
// worst 0; all 1 when the ranks do not spread.
struct RankStrength {
    double lo = 0;
    double hi = 0;

    static RankStrength over(const std::vector<double>& ranks);
    float operator()(double rank) const;
};

// Scores above the floor scaled to reach 1 at 1; the rest 0.
std::vector<float> floorScale(std::vector<float> scores, float floor);

// The first word said within the shot that is a search word, or starts with
// one of more than three letters: its time and the words around it.
std::optional<std::pair<double, std::string>> saidPhrase(const std::vector<TranscriptWord>& words,
                                                         const std::set<std::string, std::less<>>& searchWords,
                                                         double shotStart, double shotEnd);

// The first n characters (as a reader counts them) of a text.
std::string firstCharacters(std::string_view text, std::size_t n);

// The working state of one ranking run, by entry position.
struct RunState {
    const RankInputs& inputs;
    const ValueWords& words;
    std::vector<float> base;
    std::vector<char> visual; // the clip has pictures
    std::vector<Signal> signals;
    std::vector<std::optional<HitInfo>> hits; // candidates only
    std::unordered_set<ShotID> positives;
    // Read off the records in one pass: they lie far apart, so a loop that
    // reads one field of every record waits on memory at each of them.
    std::vector<ShotID> shots;
    std::vector<float> weights; // the clips' preference weights
};

// Works out the signals and hit information of candidates: what is the same
// for every candidate of the run is prepared once.
class SignalFiller {
public:
    SignalFiller(const RunState& run, std::vector<float> positiveMeans, std::vector<float> negativeMeans);

    // Reasons are texts, only worth making for the shots that are shown.
    std::pair<Signal, HitInfo> fill(std::size_t position, const SearchIndex::ShotScore& score, bool reasons) const;

private:
    // Per faceted attribute, which of its words holds a query word as one
    // of its blank-separated pieces.
    std::vector<bool> matchingWords(std::size_t attribute) const;
    bool anyMatching(std::size_t position, std::size_t attribute, const std::vector<bool>& matching) const;
    std::vector<std::string> matchingNames(const std::vector<std::string>& names) const;
    // The signals of one kind each, with their reasons when asked: notes and
    // text in the frame, what is said, labels, people and sounds named by
    // the query, the shot grammar it asks for.
    void fillWritten(const IndexEntry& entry, Signal& signal, HitInfo& hit, bool reasons) const;
    void fillSaid(const Shot& shot, Signal& signal, HitInfo& hit, bool reasons) const;
    void fillNamed(std::size_t position, const AttributeValues& values, Signal& signal, HitInfo& hit,
                   bool reasons) const;
    void fillGrammar(const IndexEntry& entry, Signal& signal, HitInfo& hit, bool reasons) const;

    const RunState& run_;
    std::unordered_map<ClipID, std::vector<const TranscriptHit*>> spoken_;
    std::set<std::string, std::less<>> searchWords_;
    std::set<std::string> queryWords_;
    std::set<std::string> vocabularyLabels_;
    std::vector<std::pair<ShotGrammar::Cue, float>> cues_;
    RankStrength ocrStrength_;
    RankStrength saidStrength_;
    RankStrength noteStrength_;
    std::vector<float> semantic_;
    std::vector<float> positiveMeans_;
    std::vector<float> negativeMeans_;
    std::vector<std::pair<std::size_t, std::vector<bool>>> labelWords_; // the four label families
    std::vector<bool> personWords_;
};

// Ranked shots as results, each with the takes folded under it.
std::vector<ShotResult> buildResults(const RankedList& ranked, const TakeGroups& groups, const RunState& run);
// Unscored shots as results, with the reasons a browse shows.
std::vector<ShotResult> browseResults(const std::vector<std::size_t>& positions, const SearchIndex& index);

} // namespace tarnix
