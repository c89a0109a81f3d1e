#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "media/voice_dictation.h"

namespace tarnix::testing {

// A dictation the test speaks into: say() hands the sink an update on the
// calling thread, as a real dictation does on its own.
class FakeDictation final : public VoiceDictation {
public:
    std::vector<AudioInput> present;
    std::optional<DictationError::Kind> refusal; // thrown by the next start
    std::optional<std::string> input;
    std::vector<std::optional<std::string>> languages; // each choice, in order
    bool listening = false;

    bool isAvailable() const override { return true; }
    void start(DictationSink sink) override {
        if (listening) throw DictationError(DictationError::Kind::alreadyRunning);
        if (refusal) throw DictationError(*refusal);
        sink_ = std::move(sink);
        listening = true;
    }
    void stop() override { end(nullptr); }
    std::vector<AudioInput> inputs() const override { return present; }
    void chooseInput(const std::optional<std::string>& id) override { input = id; }
    void chooseLanguage(const std::optional<std::string>& language) override { languages.push_back(language); }

    void say(const std::string& text, bool isFinal = false, float level = 0.5f) {
        if (listening) sink_.update(DictationUpdate{text, isFinal, level});
    }
    void end(std::exception_ptr failure) {
        if (!listening) return;
        listening = false;
        sink_.finish(failure);
    }

private:
    DictationSink sink_;
};

} // namespace tarnix::testing
