#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/transcript.h"
#include "domain/time/time_range.h"
#include "media/speech_language.h"

namespace tarnix {

// Speech, sounds and loudness of a clip's analysis audio. Every call blocks
// its caller's thread; implementations allow calls from several threads at
// once.
class AudioAnalyzer {
public:
    virtual ~AudioAnalyzer() = default;

    // The segments of the clip in recognition order, in the language heard.
    virtual std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, ClipID clip) const = 0;
    // In the given language; none or "auto" is transcribe. A language this
    // computer does not offer throws SpeechLanguageError::unknownLanguage.
    // A stop request ends the hearing within about a second, with
    // std::errc::operation_canceled.
    virtual std::vector<TranscriptSegment> transcribeIn(const std::filesystem::path& audio, ClipID clip,
                                                        const std::optional<std::string>& language,
                                                        std::stop_token stop) const = 0;
    // The languages this computer offers, with their status, sorted by name.
    virtual std::vector<SpeechLanguageOption> speechLanguages() const = 0;
    // Makes a language usable; "auto" does nothing. The languages in keeping
    // (compared by base language) must stay usable: when none of the others
    // may make room, throws SpeechLanguageError::noRoomForLanguage.
    virtual void prepareLanguage(const std::string& language, const std::set<std::string>& keeping) const = 0;
    // The sound events heard in the file, sorted by start.
    virtual std::vector<SoundEvent> classifySounds(const std::filesystem::path& audio, ClipID clip) const = 0;
    // One loudness per range, in the ranges' order: dB relative to full scale
    // of the first channel, -100 for silence or a range without samples. No
    // ranges give no levels without opening the file.
    virtual std::vector<double> levels(const std::filesystem::path& audio,
                                       const std::vector<TimeRange>& ranges) const = 0;
};

} // namespace tarnix
