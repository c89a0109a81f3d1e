#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/error.h"
#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// Every tunable decision of ranking. A value made without arguments is the
// production set, the one the application and the tools search with.
struct RankingOptions {
    // How the signal scores are combined into one score.
    enum class Fusion { additive, zscore, rrf };
    // How the similarities of a shot's frames are pooled into one.
    enum class Pooling { max, topk, lse };
    // Which stored frame crops take part in shot scoring.
    enum class Crops { all, centre };

    Fusion fusion = Fusion::zscore;
    Pooling pooling = Pooling::lse;
    Crops crops = Crops::centre;
    float poolWeight = 0.6f; // the pooled frame score's share of a shot's visual score
    std::int64_t topK = 3;
    float temperature = 10; // of "lse" pooling; at least 0.001 is used
    bool takes = true;
    float takeSimilarity = 0.95f;
    double takeWindow = 600; // seconds of recording time between two takes
    bool hintRange = true;
    float hintRetain = 0.5f;
    double hintMin = 2; // seconds
    double hintMax = 8; // seconds; 0 or less makes every range a point
    bool decompose = false;
    float conceptWeight = 0.5f;
    float noteBoost = 1.0f;
    std::int64_t notePage = 10;
    float ocrBoost = 0.75f;
    float transcriptBoost = 0.75f;
    float labelBoost = 0.5f;
    float preferWeight = 0.25f;
    float soundBoost = 0.5f;
    float personBoost = 0.5f;
    float feedbackWeight = 1.0f; // at 0 the stored feedback is not even loaded
    std::string templates = "auto";
    float rerankWeight = 0.5f;
    std::int64_t rerankDepth = 5;
    bool foldDuplicates = true;
    float semanticBoost = 0.5f;
    float semanticFloor = 0.55f;
    float matchFloor = 0.03f;
    bool adapter = true;
    float nearFeedback = 1.0f; // 1 or more borrows no other query's feedback
    float strongMatch = 0.09f;
    float grammarBoost = 0;
    double personWindow = 1.0; // seconds
    float moveBoost = 1.0f;
    float lambda = 0.7f; // relevance's share in the diversity selection

    static RankingOptions production() { return {}; }
    // The plain set the signals were first tuned against.
    static RankingOptions base();

    // The starting set with the settings of a compact option string
    // ("fusion=rrf,takes=no") applied left to right. Fails with
    // RankingError, leaving no partial result.
    static RankingOptions parse(std::string_view options, const RankingOptions& start);

    bool operator==(const RankingOptions&) const = default;
};

inline constexpr std::array<RankingOptions::Fusion, 3> allFusions{
    RankingOptions::Fusion::additive, RankingOptions::Fusion::zscore, RankingOptions::Fusion::rrf};
inline constexpr std::array<RankingOptions::Pooling, 3> allPoolings{
    RankingOptions::Pooling::max, RankingOptions::Pooling::topk, RankingOptions::Pooling::lse};
inline constexpr std::array<RankingOptions::Crops, 2> allCrops{RankingOptions::Crops::all,
                                                               RankingOptions::Crops::centre};

std::string_view toText(RankingOptions::Fusion fusion);
std::string_view toText(RankingOptions::Pooling pooling);
std::string_view toText(RankingOptions::Crops crops);
std::optional<RankingOptions::Fusion> fusionFromText(std::string_view text);
std::optional<RankingOptions::Pooling> poolingFromText(std::string_view text);
std::optional<RankingOptions::Crops> cropsFromText(std::string_view text);

// A piece of an option string that cannot be applied.
class RankingError : public Error {
public:
    static RankingError badOption(const std::string& piece) { return RankingError(piece); }

    const std::string& piece() const { return piece_; }

private:
    explicit RankingError(const std::string& piece) : Error("bad --rank option: " + piece), piece_(piece) {}

    std::string piece_;
};

// One piece of a comma-separated option string, as written, and its
// key=value setting: the key trimmed and in lower case, the value trimmed.
struct OptionSetting {
    std::string_view piece;
    std::string key;
    std::string_view value;
};

// Hands each non-empty piece of the text to `apply`, in order. Throws
// RankingError for a piece without a key or a value.
void forEachOptionSetting(std::string_view text, const std::function<void(const OptionSetting&)>& apply);

// The shots the user marked for the current query.
struct SearchFeedback {
    std::vector<ShotID> positives;
    std::vector<ShotID> negatives;

    bool isEmpty() const { return positives.empty() && negatives.empty(); }

    bool operator==(const SearchFeedback&) const = default;
};

// The rule that sizes the suggested in and out points of a hit.
struct RangeHint {
    RangeHint() = delete;

    // A range of the span's length held between minLength and maxLength,
    // divided by the anchor as the span is, and kept inside [lower, upper].
    static TimeRange suggest(double anchor, double spanStart, double spanEnd, double minLength, double maxLength,
                             double lower, double upper);
};

} // namespace tarnix

template <>
struct std::hash<tarnix::RankingOptions> {
    std::size_t operator()(const tarnix::RankingOptions& options) const noexcept;
};

template <>
struct std::hash<tarnix::SearchFeedback> {
    std::size_t operator()(const tarnix::SearchFeedback& feedback) const noexcept;
};
