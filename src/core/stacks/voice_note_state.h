#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/voice_dictation.h"

namespace tarnix {

class VoiceNoteTask;

// The voice note being dictated (core/stacks/voice_notes.h): its listening
// task while the note is taken, the words and the update heard last, and
// when the note began.
struct VoiceNoteState {
    std::shared_ptr<VoiceNoteTask> voiceTask;
    std::string voiceText;
    std::optional<DictationUpdate> voiceUpdate;
    std::optional<std::chrono::steady_clock::time_point> voiceStarted;
    // Held off the main thread by each note's dictation start, so that the
    // dictation has one caller at a time, also while a note that has ended
    // still starts.
    const std::shared_ptr<std::mutex> dictationLane = std::make_shared<std::mutex>();
};

} // namespace tarnix
