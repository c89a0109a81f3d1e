#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/voice_dictation.h"
#include "support/gate.h"

namespace tarnix::testing {

// A dictation the test speaks into: say() hands the sink an update on the
// calling thread, as a real dictation does on its own. Every start passes
// `starts`, where the test may keep it as a recogniser's model load keeps a
// real one. The dictation serves one caller of start and stop at a time and
// notes when it got two at once.
class FakeDictation final : public VoiceDictation {
public:
    std::vector<AudioInput> present;
    std::optional<DictationError::Kind> refusal; // thrown by the next start
    std::optional<std::string> input;
    std::vector<std::optional<std::string>> languages; // each choice, in order
    Gate starts;

    bool isAvailable() const override { return true; }
    void start(DictationSink sink) override {
        const Call call(*this);
        starts.pass();
        std::lock_guard lock(mutex_);
        if (listening_) throw DictationError(DictationError::Kind::alreadyRunning);
        if (refusal) throw DictationError(*refusal);
        sink_ = std::move(sink);
        listening_ = true;
    }
    void stop() override {
        const Call call(*this);
        end(nullptr);
    }
    std::vector<AudioInput> inputs() const override { return present; }
    void chooseInput(const std::optional<std::string>& id) override { input = id; }
    void chooseLanguage(const std::optional<std::string>& language) override { languages.push_back(language); }

    void say(const std::string& text, bool isFinal = false, float level = 0.5f) {
        std::lock_guard lock(mutex_);
        if (listening_) sink_.update(DictationUpdate{text, isFinal, level});
    }
    void end(std::exception_ptr failure) {
        std::lock_guard lock(mutex_);
        if (!listening_) return;
        listening_ = false;
        sink_.finish(failure);
    }

    bool listening() {
        std::lock_guard lock(mutex_);
        return listening_;
    }
    bool overlapped() const { return overlapped_; }

private:
    struct Call {
        explicit Call(FakeDictation& dictation) : dictation(dictation) {
            if (dictation.calls_++ > 0) dictation.overlapped_ = true;
        }
        ~Call() { --dictation.calls_; }
        FakeDictation& dictation;
    };

    std::mutex mutex_;
    bool listening_ = false;
    DictationSink sink_;
    std::atomic<int> calls_ = 0;
    std::atomic<bool> overlapped_ = false;
};

} // namespace tarnix::testing
