#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "media/speaker_analyzer.h"
#include "platform/compiled_model.h"

namespace tarnix {

// Speaker segmentation and voice embedding on two TorchScript models:
// "SpeakerSegmentation" ("audio" [1, 1, 160000] to "logits" frames x 7) and
// "SpeakerEmbedding" ("fbank" [1, 998, 80] and "weights" [1, frames] to
// "embedding" of 256).
class TorchSpeakerAnalyzer : public SpeakerAnalyzer {
public:
    // The pair in the models folder, else in its "diarization" subfolder,
    // with the PLDA parameters found beside them; nothing when no pair is
    // there or the segmentation model cannot be read. Never fails.
    static std::unique_ptr<TorchSpeakerAnalyzer> load(const std::filesystem::path& modelsFolder, ModelHome* home);

    // Reads frames from the declared "logits" shape, loading the
    // segmentation model when its metadata lacks it (a failure is thrown).
    TorchSpeakerAnalyzer(const std::filesystem::path& segmentation, const std::filesystem::path& embedding,
                         std::optional<SpeakerPLDA> plda, std::string name, ModelHome* home);

    std::string name() const override { return name_; }
    std::int64_t frames() const override { return frames_; }
    std::int64_t classes() const override { return 7; }
    std::vector<float> segment(const std::vector<float>& window) const override;
    std::vector<float> embedSpeaker(const std::vector<float>& features,
                                    const std::vector<float>& weights) const override;
    std::optional<SpeakerPLDA> plda() const override { return plda_; }

private:
    std::string name_;
    std::optional<SpeakerPLDA> plda_;
    CompiledModel segmentation_;
    CompiledModel embedding_;
    std::int64_t frames_;
};

} // namespace tarnix
