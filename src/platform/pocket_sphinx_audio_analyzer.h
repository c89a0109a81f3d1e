#pragma once

#include "media/audio_analyzer.h"
#include "platform/speech_locales.h"

namespace tarnix {

// The audio analyzer of this computer: speech by pocketsphinx in the
// languages whose models are installed, the language of a transcript by CLD2,
// sounds by SoundClassifier, loudness from the analysis audio file. It reads
// the 16 kHz mono linear-PCM CAF files that audio extraction writes, and
// keeps nothing between calls.
class PocketSphinxAudioAnalyzer : public AudioAnalyzer {
public:
    explicit PocketSphinxAudioAnalyzer(SpeechLocales locales);

    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, ClipID clip) const override;
    std::vector<TranscriptSegment> transcribeIn(const std::filesystem::path& audio, ClipID clip,
                                                const std::optional<std::string>& language,
                                                std::stop_token stop) const override;
    std::vector<SpeechLanguageOption> speechLanguages() const override;
    void prepareLanguage(const std::string& language, const std::set<std::string>& keeping) const override;
    std::vector<SoundEvent> classifySounds(const std::filesystem::path& audio, ClipID clip) const override;
    std::vector<double> levels(const std::filesystem::path& audio, const std::vector<TimeRange>& ranges) const override;

private:
    // In the language the first pass recognises, among those installed.
    std::vector<TranscriptSegment> transcribeAnyLanguage(const std::filesystem::path& audio, ClipID clip,
                                                         std::stop_token stop) const;

    SpeechLocales locales_;
};

} // namespace tarnix
