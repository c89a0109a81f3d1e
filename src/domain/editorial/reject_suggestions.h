#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/time_range.h"

namespace tarnix {

// Why a shot is probably not wanted.
enum class RejectReason { black, accidental, whip, soft, falseStart };

inline constexpr std::array<RejectReason, 5> allRejectReasons{
    RejectReason::black, RejectReason::accidental, RejectReason::whip, RejectReason::soft, RejectReason::falseStart};

// "black", "accidental", "whip", "soft", "false-start".
std::string_view toText(RejectReason reason);
std::optional<RejectReason> rejectReasonFromText(std::string_view text);
// "black frame", "out of focus" ... as read by the editor.
std::string_view singularText(RejectReason reason);

void to_json(nlohmann::json& json, RejectReason reason);
void from_json(const nlohmann::json& json, RejectReason& reason);

// One suggested reject.
struct Suggestion {
    Shot shot;
    Clip clip;
    RejectReason reason = RejectReason::black;

    // "whip pan" for a count of 1, "whip pans" for any other.
    static std::string reasonText(std::int64_t count, RejectReason reason);

    bool operator==(const Suggestion&) const = default;
};

// What the test needs to know about one shot.
struct RejectTraits {
    ClipID clip;
    MediaKind kind = MediaKind::video; // only video is black, accidental, whip or soft
    double clipDuration = 0; // seconds
    TimeRange range;
    std::optional<double> luma;
    std::optional<double> sharpness;
    std::optional<double> motion;
    bool clipHasSpeech = false;
    std::vector<std::string> words; // normalised with RejectSuggestions::words
    std::optional<double> start; // seconds since 1970

    bool operator==(const RejectTraits&) const = default;
};

struct RejectCuts {
    double blackLuma = 0.01;
    double blackSharpness = 0.002;
    double accidentalLength = 2.0; // seconds of clip
    double whipLength = 1.5; // seconds of shot
    double whipClip = 4.0; // seconds of clip
    double whipMotion = 0.25;
    double whipSoftness = 0.6; // share of the clip mates' median sharpness
    double softRatio = 0.25; // share of the reference sharpness
    double softFloor = 0.02;
    std::int64_t falseStartWords = 3;

    bool operator==(const RejectCuts&) const = default;
};

namespace RejectSuggestions {

// The suspect shots, by their index in traits. groups are lists of indices
// of look-alike shots (takes of one set-up).
std::map<std::size_t, RejectReason> suggest(const std::vector<RejectTraits>& traits,
                                            const std::vector<std::vector<std::size_t>>& groups,
                                            const RejectCuts& cuts = {});

// Lower-cased, without punctuation, blanks or tabs at either end; words
// left empty go.
std::vector<std::string> words(const std::vector<std::string>& transcribed);

// "3 black frames · 2 whip pans": the most frequent reason first.
std::string arrange(const std::vector<Suggestion>& suggestions);

} // namespace RejectSuggestions

} // namespace tarnix

template <>
struct std::hash<tarnix::Suggestion> {
    std::size_t operator()(const tarnix::Suggestion& suggestion) const noexcept;
};
