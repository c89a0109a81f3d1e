#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/speaker_plda.h"

namespace tarnix {

// The fixed facts of the segmentation model's output: which of up to three
// local speakers talk in each short frame of a ten-second window.
namespace SpeakerSegmentation {

inline constexpr std::int64_t sampleRate = 16000;
inline constexpr double frameStep = 0.016875; // 270 samples
inline constexpr double frameDuration = 0.0619375;
inline constexpr std::int64_t speakersPerWindow = 3;

// The local speakers each class stands for, in class order: bit k is local
// speaker k.
inline constexpr std::array<std::uint8_t, 7> powerset{0b000, 0b001, 0b010, 0b100, 0b011, 0b101, 0b110};

// The class of one frame: the index of its largest score, the first of
// equals.
std::int64_t frameClass(const float* scores, std::int64_t classes);
// The local speakers of a class, in ascending order; nobody for a class
// beyond the table.
std::vector<std::int64_t> activeSpeakers(std::int64_t frameClass);

} // namespace SpeakerSegmentation

// One turn the diarizer finds.
struct DiarizedTurn {
    double start = 0; // seconds from the start of the clip
    double end = 0;
    std::int64_t speaker = 0; // within this clip's diarization, from 0
    std::vector<float> embedding;

    bool operator==(const DiarizedTurn&) const = default;
};

// The segmentation and voice-embedding models of speaker diarization. The
// speaker stage calls it one window after another.
class SpeakerAnalyzer {
public:
    virtual ~SpeakerAnalyzer() = default;

    // The models' identity, stored with each speaker turn.
    virtual std::string name() const = 0;
    virtual std::int64_t windowSamples() const { return 160000; }
    virtual std::int64_t frames() const = 0;
    virtual std::int64_t classes() const = 0;
    virtual std::int64_t embeddingFrames() const { return 998; }
    virtual std::int64_t embeddingDimension() const { return 256; }
    // frames() x classes() scores, frame after frame, of windowSamples()
    // samples.
    virtual std::vector<float> segment(const std::vector<float>& window) const = 0;
    // One voice vector from embeddingFrames() x 80 filter-bank values and one
    // weight per segmentation frame (1 for the speaker's frames, else 0).
    virtual std::vector<float> embedSpeaker(const std::vector<float>& features,
                                            const std::vector<float>& weights) const = 0;
    virtual std::optional<SpeakerPLDA> plda() const = 0;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::DiarizedTurn> {
    std::size_t operator()(const tarnix::DiarizedTurn& turn) const noexcept;
};
