#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/error.h"

namespace tarnix {

// What a running dictation has heard so far.
struct DictationUpdate {
    std::string text; // the words of this dictation so far
    bool isFinal = false; // settled, no longer revised
    float level = 0; // microphone level, 0 to 1

    bool operator==(const DictationUpdate&) const = default;
};

struct AudioInput {
    std::string id; // the device's unique identifier, kept as the chosen input
    std::string name;
    bool isDefault = false;

    bool operator==(const AudioInput&) const = default;
};

class DictationError : public Error {
public:
    enum class Kind { unavailable, notPermitted, alreadyRunning, noInputDevice };

    explicit DictationError(Kind kind) : Error(std::string(sentence(kind))), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    static std::string_view sentence(Kind kind);

    Kind kind_;
};

// Where a dictation delivers its updates, on a thread of the dictation's own.
struct DictationSink {
    // Called once per update in order; false means the reader has gone, and
    // the dictation stops.
    std::function<bool(const DictationUpdate&)> update;
    // Called once when the updates end: with nothing after stop, or with the
    // error that ended them.
    std::function<void(std::exception_ptr)> finish;
};

// Live dictation from a microphone, one at a time.
class VoiceDictation {
public:
    virtual ~VoiceDictation() = default;

    // Whether this computer can dictate at all; the same for every instance.
    virtual bool isAvailable() const = 0;
    // Starts listening on the chosen input in the chosen language and returns;
    // updates go to the sink until stop. Throws DictationError (alreadyRunning,
    // noInputDevice, notPermitted, unavailable) or the error of preparing the
    // language.
    virtual void start(DictationSink sink) = 0;
    // Stops listening; the sink gets its last updates and its finish before
    // this returns. Does nothing when not listening.
    virtual void stop() = 0;
    // The audio input devices present now.
    virtual std::vector<AudioInput> inputs() const = 0;
    // The input of later dictations; none means the system's default.
    virtual void chooseInput(const std::optional<std::string>& id) = 0;
    // The language of later dictations; none and "auto" both mean the
    // recogniser's own choice.
    virtual void chooseLanguage(const std::optional<std::string>& language) = 0;
};

} // namespace tarnix
