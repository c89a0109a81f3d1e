#include "core/stacks/voice_notes.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stop_token>
#include <utility>

#include "core/stacks/annotation_commands.h"
#include "core/stacks/voice_note_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "media/voice_dictation.h"
#include "store/settings.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// What the dictation's thread hands over to the main thread.
struct DictationFeed {
    std::mutex mutex;
    std::vector<DictationUpdate> updates;
    bool ended = false;
    std::exception_ptr failure;
};

// Settles who stops the dictation of a note whose start runs off the main
// thread: the main thread once the start has returned, or the start itself
// when it returns to a note that ended meanwhile; never both, so that the
// dictation has one caller at a time. A start that failed leaves nothing to
// stop.
class StartHandOver {
public:
    // On the main thread as the note ends: whether the main thread stops the
    // dictation. True once at most.
    bool noteEnds() {
        std::lock_guard lock(mutex_);
        const bool stopsHere = returned_ && !ended_;
        ended_ = true;
        return stopsHere;
    }
    bool noteEnded() {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    // Off the main thread once the start has returned: whether the note
    // ended meanwhile, so that the start's side stops the dictation.
    bool startReturns() {
        std::lock_guard lock(mutex_);
        returned_ = true;
        return ended_;
    }

private:
    std::mutex mutex_;
    bool returned_ = false;
    bool ended_ = false;
};

} // namespace

// The listening side of the note being taken, owned by the studio alone, so
// that work posted for it finds it gone once the note is finished,
// cancelled, or the studio closed.
class VoiceNoteTask {
public:
    VoiceNoteTask(Studio& studio, std::shared_ptr<VoiceNoteStream> stream)
        : studio(studio), stream(std::move(stream)) {}
    ~VoiceNoteTask() {
        stream->onChange = nullptr;
        // Nothing may listen on once its note is over.
        stopListening();
    }
    VoiceNoteTask(const VoiceNoteTask&) = delete;
    VoiceNoteTask& operator=(const VoiceNoteTask&) = delete;

    // Stops the dictation, or leaves that to its start when the start has
    // not returned yet. A task exists only with a dictation.
    void stopListening() {
        if (handOver->noteEnds()) studio.adapters.dictation->stop();
    }

    Studio& studio;
    const std::shared_ptr<VoiceNoteStream> stream;
    const std::shared_ptr<DictationFeed> feed = std::make_shared<DictationFeed>();
    const std::shared_ptr<StartHandOver> handOver = std::make_shared<StartHandOver>();
};

namespace {

// Hands what the dictation delivered so far to the studio and the stream.
// An update replaces the words heard: the dictation sends them whole.
void pump(const std::shared_ptr<DictationFeed>& feed, const std::shared_ptr<VoiceNoteStream>& stream,
          const std::weak_ptr<VoiceNoteTask>& task) {
    std::vector<DictationUpdate> updates;
    bool ended = false;
    std::exception_ptr failure;
    {
        std::lock_guard lock(feed->mutex);
        updates.swap(feed->updates);
        ended = std::exchange(feed->ended, false);
        failure = feed->failure;
    }
    const std::shared_ptr<VoiceNoteTask> owner = task.lock();
    for (const DictationUpdate& update : updates) {
        if (owner) {
            owner->studio.voiceNote.voiceText = update.text;
            owner->studio.voiceNote.voiceUpdate = update;
        }
        stream->push(update);
    }
    if (ended) stream->end(failure);
}

DictationSink sinkFor(MainQueue& queue, const std::shared_ptr<VoiceNoteTask>& task) {
    const auto post = [&queue, feed = task->feed, stream = task->stream, weak = std::weak_ptr(task)] {
        queue.post([feed, stream, weak] { pump(feed, stream, weak); });
    };
    return DictationSink{
        [feed = task->feed, post](const DictationUpdate& update) {
            {
                std::lock_guard lock(feed->mutex);
                feed->updates.push_back(update);
            }
            post();
            return true;
        },
        [feed = task->feed, post](std::exception_ptr failure) {
            {
                std::lock_guard lock(feed->mutex);
                feed->ended = true;
                feed->failure = failure;
            }
            post();
        },
    };
}

std::size_t characterCount(std::string_view text) { return graphemeBoundaries(validUTF8(text)).size() - 1; }

} // namespace

std::optional<DictationUpdate> VoiceNoteStream::next() {
    if (unread_.empty()) return std::nullopt;
    DictationUpdate update = std::move(unread_.front());
    unread_.pop_front();
    return update;
}

void VoiceNoteStream::push(const DictationUpdate& update) {
    if (ended_) return;
    unread_.push_back(update);
    if (unread_.size() > held) unread_.pop_front();
    changed();
}

void VoiceNoteStream::end(std::exception_ptr failure) {
    if (ended_) return;
    ended_ = true;
    failure_ = failure;
    changed();
}

void VoiceNoteStream::changed() {
    // A copy: the call may finish the note, which clears onChange.
    if (const auto call = onChange) call(*this);
}

bool isTakingVoiceNote(const Studio& studio) { return studio.voiceNote.voiceTask != nullptr; }

std::shared_ptr<VoiceNoteStream> startVoiceNote(Studio& studio, std::optional<ProjectID> project) {
    const std::shared_ptr<VoiceDictation>& dictation = studio.adapters.dictation;
    if (!dictation) throw DictationError(DictationError::Kind::unavailable);
    if (studio.voiceNote.voiceTask) throw DictationError(DictationError::Kind::alreadyRunning);
    studio.voiceNote.voiceText.clear();
    studio.voiceNote.voiceUpdate.reset();
    studio.voiceNote.voiceStarted = std::chrono::steady_clock::now();
    auto stream = std::make_shared<VoiceNoteStream>();
    studio.voiceNote.voiceTask = std::make_shared<VoiceNoteTask>(studio, stream);

    if (project) {
        std::optional<std::string> language;
        try {
            language = effectiveSpeechLanguage(*studio.store, *project);
        } catch (...) {
            // Unreadable: the recogniser chooses.
        }
        dictation->chooseLanguage(language);
    }
    // The start loads the recogniser's model, which takes long. It waits
    // for the starts of earlier notes, which may still run after their note
    // ended.
    inBackground(
        studio,
        [dictation, lane = studio.voiceNote.dictationLane, handOver = studio.voiceNote.voiceTask->handOver,
         sink = sinkFor(studio.mainQueue, studio.voiceNote.voiceTask)](std::stop_token closing) {
            std::lock_guard oneCaller(*lane);
            if (handOver->noteEnded() || closing.stop_requested()) {
                // Over before the dictation started: its updates end as
                // after a stop.
                sink.finish(nullptr);
                return;
            }
            dictation->start(sink);
            if (handOver->startReturns()) dictation->stop();
        },
        [stream](Studio&, std::future<void> started) {
            try {
                started.get();
            } catch (...) {
                stream->end(std::current_exception());
            }
        });
    return stream;
}

std::optional<Annotation> finishVoiceNote(Studio& studio, ShotID shot, TimeRange range) {
    if (!studio.adapters.dictation || !studio.voiceNote.voiceTask) return std::nullopt;
    studio.voiceNote.voiceTask->stopListening();
    // The dictation delivered its last words before stop returned; they may
    // still wait for the main queue.
    const std::shared_ptr<VoiceNoteTask> task = std::exchange(studio.voiceNote.voiceTask, nullptr);
    pump(task->feed, task->stream, task);

    const std::string text(trimmedWhitespace(studio.voiceNote.voiceText));
    if (studio.voiceNote.voiceStarted) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *studio.voiceNote.voiceStarted)
                .count();
        try {
            recordTiming(*studio.store, "voice_note", ms, "chars=" + std::to_string(characterCount(text)));
        } catch (...) {
            // Diagnostics only.
        }
        studio.voiceNote.voiceStarted.reset();
    }
    std::optional<Annotation> note;
    if (!text.empty()) note = addAnnotation(studio, shot, range, text);
    // Only now: when the note could not be stored, the words stay readable.
    studio.voiceNote.voiceText.clear();
    studio.voiceNote.voiceUpdate.reset();
    return note;
}

void cancelVoiceNote(Studio& studio) {
    if (!studio.voiceNote.voiceTask) return;
    // Its end stops the dictation.
    studio.voiceNote.voiceTask.reset();
    studio.voiceNote.voiceText.clear();
    studio.voiceNote.voiceUpdate.reset();
    studio.voiceNote.voiceStarted.reset();
}

AudioInputChoice audioInputs(Studio& studio) {
    AudioInputChoice choice;
    if (studio.adapters.dictation) choice.inputs = studio.adapters.dictation->inputs();
    choice.chosen = audioInput(*studio.store);
    choice.missing = choice.chosen && std::none_of(choice.inputs.begin(), choice.inputs.end(),
                                                   [&](const AudioInput& input) { return input.id == *choice.chosen; });
    return choice;
}

void setAudioInput(Studio& studio, const std::optional<std::string>& input) {
    runCommand(studio, "set_audio_input", std::nullopt, [&] {
        setAudioInput(*studio.store, input);
        if (studio.adapters.dictation) studio.adapters.dictation->chooseInput(input);
    });
}

} // namespace tarnix
