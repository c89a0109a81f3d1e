#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "media/voice_dictation.h"
#include "platform/kept_decoder.h"
#include "platform/speech_locales.h"

namespace tarnix {

// Dictation from an ALSA capture device into pocketsphinx, one at a time.
// The device is read and the speech recognised on a listening thread of its
// own, which also calls the sink; an utterance ends at half a second of quiet
// and its words are then final. The recogniser stays loaded from one
// dictation to the next, the default language's from the start on, so that a
// start only opens the device.
class AlsaVoiceDictation : public VoiceDictation {
public:
    explicit AlsaVoiceDictation(SpeechLocales locales);
    ~AlsaVoiceDictation() override;

    // A sound card and the recogniser's model for the default language.
    bool isAvailable() const override;
    void start(DictationSink sink) override;
    void stop() override;
    // The capture devices of the sound cards, by their stable ALSA names.
    std::vector<AudioInput> inputs() const override;
    void chooseInput(const std::optional<std::string>& id) override;
    void chooseLanguage(const std::optional<std::string>& language) override;

    // The meter reading of a buffer of samples: -50 dBFS and below read 0,
    // -6 dBFS and above read 1.
    static float inputLevel(std::span<const std::int16_t> samples);

private:
    SpeechLocales locales_;
    mutable std::mutex choices_;
    std::optional<std::string> chosenInput_;
    std::optional<std::string> chosenLanguage_;
    std::mutex lifecycle_; // one start or stop at a time
    KeptDecoder kept_; // outlives the listener, which gives its decoder back
    std::jthread listener_;
    std::atomic<bool> listening_{false};
};

} // namespace tarnix
