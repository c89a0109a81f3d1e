/*
 * Runs two models for telling speakers apart: one gives class scores per frame of an audio window,
 * the other a voice vector from features and per-frame weights. The frame count read from the
 * segmentation model at construction sizes both its expected output and the weights given to the
 * embedding model.
 */
#include "platform/torch_speaker_analyzer.h"

#include "media/embed/embedder_error.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

std::vector<float> readOutput(const ModelOutputs& outputs, const std::string& name, std::int64_t expected) {
    const auto found = outputs.find(name);
    // A missing output and one of the wrong size end in the same error, so callers can index the
    // result by the expected count.
    if (found == outputs.end() || static_cast<std::int64_t>(found->second.values.size()) != expected)
        throw EmbedderError::badOutput("speaker model gave no " + name + " of " + std::to_string(expected));
    return found->second.values;
}

} // namespace

std::unique_ptr<TorchSpeakerAnalyzer> TorchSpeakerAnalyzer::load(const fs::path& modelsFolder, ModelHome* home) {
    // Both models must lie in the same folder; one alone is passed over. The first folder with a
    // pair decides: if building from it throws, the result is nothing and the subfolder is not
    // tried.
    for (const fs::path& folder : {modelsFolder, modelsFolder / "diarization"}) {
        const fs::path segmentation = folder / ("SpeakerSegmentation" + std::string(modelFolderExtension));
        const fs::path embedding = folder / ("SpeakerEmbedding" + std::string(modelFolderExtension));
        std::error_code error;
        if (!fs::exists(segmentation, error) || !fs::exists(embedding, error)) continue;
        try {
            return std::make_unique<TorchSpeakerAnalyzer>(segmentation, embedding, SpeakerPLDA::load(modelsFolder),
                                                          "wespeaker-resnet34-lm", home);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return nullptr;
}

TorchSpeakerAnalyzer::TorchSpeakerAnalyzer(const fs::path& segmentation, const fs::path& embedding,
                                           std::optional<SpeakerPLDA> plda, std::string name, ModelHome* home)
    : name_(std::move(name)), plda_(std::move(plda)), segmentation_(segmentation, home), embedding_(embedding, home) {
    const std::optional<std::vector<std::int64_t>> shape = segmentation_.outputShape("logits");
    // The second entry counts the frames: [1, 589, 7] gives 589, which also stands in when no such
    // shape is declared.
    frames_ = shape && shape->size() >= 2 ? (*shape)[1] : 589;
}

std::vector<float> TorchSpeakerAnalyzer::segment(const std::vector<float>& window) const {
    // With 589 frames and 7 classes, exactly 589 x 7 = 4123 values must come back.
    return readOutput(segmentation_.predict({{"audio", {1, 1, windowSamples()}, window}}), "logits",
                      frames_ * classes());
}

std::vector<float> TorchSpeakerAnalyzer::embedSpeaker(const std::vector<float>& features,
                                                      const std::vector<float>& weights) const {
    // The features are laid out as 80 values for each embedding frame, while the weights follow
    // the segmentation frames, a different count.
    return readOutput(
        embedding_.predict({{"fbank", {1, embeddingFrames(), 80}, features}, {"weights", {1, frames_}, weights}}),
        "embedding", embeddingDimension());
}

} // namespace tarnix
