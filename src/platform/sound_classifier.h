#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/transcript.h"
#include "domain/time/time_range.h"
#include "media/pcm_audio.h"

namespace tarnix {

// One label a classifier gives a window, with its confidence in [0, 1].
struct SoundClassification {
    std::string identifier;
    double confidence = 0;

    bool operator==(const SoundClassification&) const = default;
};

// The classifications of one window of audio, most confident first.
struct ClassifiedWindow {
    TimeRange range;
    std::vector<SoundClassification> classifications;
};

// Windows of 1.5 s that start 0.75 s apart, classified by rules on their
// loudness and spectrum. There is no sound model on this computer, so the
// rules name only what they can hear for certain: "silence", "speech" (a
// voice's syllables and pauses) and "music" (steady tones). Anything else
// gets no classification.
class SoundClassifier {
public:
    static constexpr double windowSeconds = 1.5;
    static constexpr double hopSeconds = 0.75;

    static std::vector<ClassifiedWindow> classify(const PCMAudio& audio);
};

// The system's label of a classifier identifier ("clapping" is "applause");
// nothing for an identifier that never becomes an event.
std::optional<std::string_view> soundLabel(std::string_view identifier);

// The events of one window: of its first three classifications, those at 0.6
// or above whose identifier has a label.
std::vector<SoundEvent> windowEvents(const ClassifiedWindow& window, ClipID clip);

// The events sorted stably by start, each merged into the one before it when
// both carry the same label and it starts at most 0.1 s after that one ends.
std::vector<SoundEvent> mergedEvents(std::vector<SoundEvent> events);

} // namespace tarnix
