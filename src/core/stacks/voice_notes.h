#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/annotation.h"
#include "domain/time/time_range.h"
#include "media/voice_dictation.h"

namespace tarnix {

class Studio;

// What one voice note hears, as it comes, on the main thread. A reader slower
// than the dictation finds only the newest updates waiting.
class VoiceNoteStream {
public:
    static constexpr std::size_t held = 8;

    // The oldest unread update, or none when nothing waits.
    std::optional<DictationUpdate> next();
    bool ended() const { return ended_; }
    // Set when the dictation ended with an error rather than by a stop.
    std::exception_ptr failure() const { return failure_; }

    // Called after each update and at the end, while the note is being
    // taken; finishing or cancelling the note (or closing the studio) stops
    // the calls, so it may hold the studio.
    std::function<void(VoiceNoteStream&)> onChange;

    void push(const DictationUpdate& update);
    void end(std::exception_ptr failure);

private:
    void changed();

    std::deque<DictationUpdate> unread_;
    bool ended_ = false;
    std::exception_ptr failure_;
};

// Whether a voice note is being taken: from a start until its finish or
// cancel, also after the dictation stopped by itself or failed.
bool isTakingVoiceNote(const Studio& studio);

// Starts listening for a note, in the project's speech language when one is
// given (else in the dictation's current one), and returns what it hears at
// once: the dictation starts off the main thread, as loading its model takes
// long. Throws DictationError unavailable without a dictation and
// alreadyRunning while a note is being taken, before anything changes. A
// dictation that cannot start ends the stream with its error; the note then
// stays taken until it is finished or cancelled. A note finished or
// cancelled before its dictation has started keeps nothing heard: the
// dictation is stopped as soon as its start returns, or never started.
std::shared_ptr<VoiceNoteStream> startVoiceNote(Studio& studio, std::optional<ProjectID> project);

// Stops listening and keeps the words heard, trimmed, as a note on the shot
// ("add_annotation", undone as "Annotate"); none when nothing was said or no
// note is being taken. Writes the timing row "voice_note" with
// "chars=<characters kept>". When the note cannot be stored the error is
// thrown and the words stay readable in voiceText and voiceUpdate.
std::optional<Annotation> finishVoiceNote(Studio& studio, ShotID shot, TimeRange range);

// Stops listening and drops the words; nothing when no note is being taken.
void cancelVoiceNote(Studio& studio);

struct AudioInputChoice {
    std::vector<AudioInput> inputs;
    std::optional<std::string> chosen; // none: the system's default input
    bool missing = false; // a chosen input that is not among the inputs

    bool operator==(const AudioInputChoice&) const = default;
};

// The microphones the dictation can listen to (none without a dictation)
// and the studio's choice. Throws the store's error.
AudioInputChoice audioInputs(Studio& studio);

// "set_audio_input": the microphone of later voice notes, kept with the
// studio; none is the system's default. Not undoable. Throws the store's
// error, leaving the dictation's choice as it was.
void setAudioInput(Studio& studio, const std::optional<std::string>& input);

} // namespace tarnix
