#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/footage/transcript.h"
#include "domain/time/time_range.h"

namespace tarnix {

// The measurements of one take; absent means not measured.
struct TakeTraits {
    std::optional<double> sharpness; // larger is sharper
    std::optional<double> shake; // larger is shakier
    std::optional<double> luma; // 0.5 counts as best exposed
    std::optional<double> face; // face size; larger is better
    std::optional<bool> cutOff; // the in or the out point cuts into a word
    std::optional<std::int64_t> restarts; // fillers and repeated words
    std::optional<double> recordedAt; // seconds since 1970
    std::optional<double> length; // seconds

    bool operator==(const TakeTraits&) const = default;
};

namespace TakeRanking {

struct Ranked {
    std::int64_t index = 0; // position in the list that was ranked
    double score = 0;
    std::vector<std::string> reasons;

    bool operator==(const Ranked&) const = default;
};

// Each present value in deviations from the mean of the present ones, the
// deviation being at least spreadFloor x |mean|; all 0 when fewer than two
// are present or they do not spread.
std::vector<double> standardScores(const std::vector<std::optional<double>>& values, double spreadFloor);

// Each present value as deviations from the mean of the present ones, with a
// spread of at least 15% of the mean so that near-equal takes stay near 0;
// all 0 when fewer than two are present.
std::vector<double> normalize(const std::vector<std::optional<double>>& values);

// The trait transformations shared with the best of the day: smaller shake
// and luma nearer the middle are better.
std::optional<double> steadiness(const TakeTraits& traits);
std::optional<double> exposure(const TakeTraits& traits);

// Best first, one entry per take.
std::vector<Ranked> rank(const std::vector<TakeTraits>& takes);

} // namespace TakeRanking

namespace LineTraits {

inline constexpr std::string_view fillers[] = {"um", "uh", "erm", "er", "uhm", "hmm"};

// Whether the in or the out point lies inside a word by more than the margin
// on both sides.
bool cutsOff(const std::vector<TranscriptWord>& words, double in, double out, double margin);

// The words lower-cased and without punctuation at either end, in spoken
// order; words of punctuation alone are left out.
std::vector<std::string> normalizedWords(const std::vector<TranscriptWord>& words);

// Fillers plus immediately repeated words, compared as normalizedWords.
std::int64_t restarts(const std::vector<TranscriptWord>& words);

// Every run of three words, joined by single blanks; none for fewer words.
std::unordered_set<std::string> wordTrigrams(const std::vector<std::string>& words);

} // namespace LineTraits

// One alternate of the shot the editor is on.
struct Alternate {
    enum class Kind { take, angle, line };

    Kind kind = Kind::take;
    Shot shot;
    Clip clip;
    TimeRange range; // clip seconds
    double score = 0;
    std::vector<std::string> reasons;
    bool isCurrent = false;

    bool operator==(const Alternate&) const = default;
};

// "take", "angle" and "line".
std::string_view toText(Alternate::Kind kind);
std::optional<Alternate::Kind> alternateKindFromText(std::string_view text);

} // namespace tarnix

template <>
struct std::hash<tarnix::TakeTraits> {
    std::size_t operator()(const tarnix::TakeTraits& traits) const noexcept;
};
