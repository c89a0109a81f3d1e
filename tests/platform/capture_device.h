#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech_locales.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// A microphone for ALSA without a sound card: ALSA's own file plugin over its
// null device, the samples it captures read from a pipe that this object
// fills at the pace of a sound card. Its configuration lives in a temporary
// folder and is the process's through ALSA_CONFIG_PATH while the object
// lives (a child process is given config()); nothing goes into the
// machine's ALSA configuration.
//
// The device gives words spoken by espeak-ng, resampled to what the
// dictation asks of it (16 kHz, mono, 16-bit), after some silence, then
// silence for as long as it is read. Each opening hears them from the
// start. It gives AlsaVoiceDictation::framesPerRead frames at a time, one
// read's worth, so that no read of the dictation comes back short.
class CaptureDevice {
public:
    using Clock = std::chrono::steady_clock;

    // Speaks the words after `before` seconds of silence.
    explicit CaptureDevice(const std::string& words, double before = 0.3);
    // A device whose file is not there: it cannot be opened.
    struct Missing {};
    explicit CaptureDevice(Missing);
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    // The ALSA configuration naming the device as the default.
    std::filesystem::path config() const { return folder_ / "asound.conf"; }
    // The samples of the words alone, as the device gives them.
    const std::vector<std::int16_t>& speech() const { return speech_; }
    double speechSeconds() const;
    // When the device was last opened; none before that.
    std::optional<Clock::time_point> opened() const;
    // When the last word has been given to the last opening, when that came
    // after the time given (a dictation looks for its device when it is made,
    // opening it for a moment); none before.
    std::optional<Clock::time_point> lastWordGiven(Clock::time_point openedAfter) const;

    // Unplugs the device: a read of it fails soon after, and it cannot be
    // opened again.
    void vanish();

private:
    void writeConfig(const std::filesystem::path& infile, const std::filesystem::path& outfile) const;
    void feed();
    void drain();

    TempDir folder_;
    ScopedVariable configPath_;
    std::vector<std::int16_t> speech_;
    std::size_t silenceBefore_ = 0;
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> opened_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> vanished_{false};
    std::atomic<bool> feederDone_{false};
    std::atomic<bool> drainerDone_{false};
    std::thread feeder_;
    std::thread drainer_;
};

// A phrase pocketsphinx hears well enough from espeak-ng to compare.
inline constexpr const char* spokenPhrase = "the light on the harbour is perfect this morning";

// The words pocketsphinx hears in the device's speech decoded in one go:
// what a dictation listening to the device should hear.
std::vector<std::string> heardInOneGo(const SpeechModel& model, const CaptureDevice& device);
// The words of a text, as a dictation joins them.
std::vector<std::string> wordsOf(const std::string& text);
// Whether the words heard hold at least three in four of the expected ones,
// each counted once: a dictation cuts the sound where a decoding in one go
// does not, which may change a word or two.
bool heardMostOf(std::vector<std::string> expected, const std::vector<std::string>& heard);

} // namespace tarnix::testing
