#pragma once

#include <atomic>
#include <cstddef>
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
// own, which also calls the sink: an update at every read, for the words so
// far and the level of the read; an utterance ends at half a second of quiet and its words are
// then final. A device that goes away while listened to ends the dictation
// with the words heard until then. The recogniser stays loaded from one
// dictation to the next, the default language's from the start on, so that a
// start only opens the device.
class AlsaVoiceDictation : public VoiceDictation {
public:
    // Asked of the device at each read: 64 ms of sound, a pace for the meter
    // and for a stop, which waits for the read under way.
    static constexpr std::size_t framesPerRead = 1024;

    explicit AlsaVoiceDictation(SpeechLocales locales);
    ~AlsaVoiceDictation() override;

    // The recogniser's model for the default language, and something to
    // listen to: a sound card, or a default capture device that opens, as
    // ALSA's configuration may make one of a sound server or a file.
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
