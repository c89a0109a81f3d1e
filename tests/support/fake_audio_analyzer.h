#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/audio_analyzer.h"

namespace tarnix::testing {

// An analyzer that hears nothing: no speech, no sounds, no languages to
// offer and no levels. A test's own analyzer derives from it and overrides
// only the calls it watches or answers.
class QuietAudio : public AudioAnalyzer {
public:
    std::vector<TranscriptSegment> transcribe(const std::filesystem::path&, ClipID) const override { return {}; }
    std::vector<TranscriptSegment> transcribeIn(const std::filesystem::path&, ClipID, const std::optional<std::string>&,
                                                std::stop_token) const override {
        return {};
    }
    std::vector<SpeechLanguageOption> speechLanguages() const override { return {}; }
    void prepareLanguage(const std::string&, const std::set<std::string>&) const override {}
    std::vector<SoundEvent> classifySounds(const std::filesystem::path&, ClipID) const override { return {}; }
    std::vector<double> levels(const std::filesystem::path&, const std::vector<TimeRange>&) const override {
        return {};
    }
};

} // namespace tarnix::testing
