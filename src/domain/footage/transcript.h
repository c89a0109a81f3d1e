#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// Times are seconds in the clip.
struct TranscriptWord {
    TimeRange range;
    std::string text;

    bool operator==(const TranscriptWord& other) const;
};

// A classified sound ("speech", "singing", "applause"...).
struct SoundEvent {
    ClipID clipID;
    TimeRange range;
    std::string label;
    double confidence = 0;

    bool operator==(const SoundEvent& other) const;
};

struct TranscriptSegment {
    // The most seconds a word may take for a segment to pass as speech
    // without a voice event beside it.
    static constexpr double inventedPace = 2.0;

    ClipID clipID;
    TimeRange range;
    std::string text;
    std::vector<TranscriptWord> words; // in time order; empty without word timing

    // Whether the segment is believable speech rather than something the
    // recogniser invented over music or noise. voiceEvents are the clip's
    // "speech" and "singing" events.
    bool isSpeech(const std::vector<SoundEvent>& voiceEvents) const;

    bool operator==(const TranscriptSegment& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::TranscriptWord> {
    std::size_t operator()(const tarnix::TranscriptWord& word) const noexcept;
};

template <>
struct std::hash<tarnix::SoundEvent> {
    std::size_t operator()(const tarnix::SoundEvent& event) const noexcept;
};

template <>
struct std::hash<tarnix::TranscriptSegment> {
    std::size_t operator()(const tarnix::TranscriptSegment& segment) const noexcept;
};
