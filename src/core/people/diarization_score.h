#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// How far a diarization is from a reference annotation of the same
// recording, in seconds of speaker time. Pure: the means of evaluating the
// diarizer on annotated recordings.
struct DiarizationScore {
    // One speaker's stretch of speech, in seconds.
    struct Segment {
        double start = 0;
        double end = 0;
        std::string speaker;

        bool operator==(const Segment&) const = default;
    };

    // The stretch of the recording that is scored, in seconds.
    struct Span {
        double start = 0;
        double end = 0;
    };

    double speech = 0; // reference speech, once per active reference speaker
    double missed = 0;
    double falseAlarm = 0;
    double confusion = 0;

    static DiarizationScore zero() { return {}; }

    // The "SPEAKER" lines of an RTTM text, in line order; lines that cannot
    // be used are skipped.
    static std::vector<Segment> segments(std::string_view text);

    // Scores the hypothesis on a grid of `step` seconds (positive), leaving
    // out `collar` seconds either side of every reference boundary. Without
    // a span, the reference's own extent is scored.
    static DiarizationScore compute(const std::vector<Segment>& reference, const std::vector<Segment>& hypothesis,
                                    std::optional<Span> span, double collar, double step);

    // Missed, false alarm and confusion over speech; 0 without speech.
    double errorRate() const;

    DiarizationScore operator+(const DiarizationScore& other) const;
    bool operator==(const DiarizationScore&) const = default;
};

// The one-to-one pairing of rows and columns with the largest total of an
// overlap matrix (rows × columns, all rows of equal length): for every row
// its column, or nothing. Pairs of no overlap are left out.
std::vector<std::optional<std::size_t>> largestPairing(const std::vector<std::vector<double>>& overlap);

} // namespace tarnix

template <>
struct std::hash<tarnix::DiarizationScore> {
    std::size_t operator()(const tarnix::DiarizationScore& score) const noexcept;
};

template <>
struct std::hash<tarnix::DiarizationScore::Segment> {
    std::size_t operator()(const tarnix::DiarizationScore::Segment& segment) const noexcept;
};
