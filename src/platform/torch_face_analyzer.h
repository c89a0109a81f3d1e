#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "media/face_analyzer.h"
#include "platform/compiled_model.h"

namespace tarnix {

// Faces by dlib, each aligned on the five-point template into a 112 x 112
// crop and embedded by the TorchScript model "FaceEmbedding" ("image" float32
// [1, 3, H, W] RGB in 0...1 to "embedding"), at unit length. The model is
// SFace's of December 2021: face grouping reads the name to pick the
// thresholds that suit its vectors, and records it with every face.
class TorchFaceAnalyzer : public FaceAnalyzer {
public:
    // Nothing when the models folder holds no "FaceEmbedding" model.
    static std::unique_ptr<TorchFaceAnalyzer> load(const std::filesystem::path& modelsFolder, ModelHome* home,
                                                   double minimumHeight, double minimumQuality);

    TorchFaceAnalyzer(const std::filesystem::path& model, ModelHome* home, double minimumHeight, double minimumQuality)
        : model_(model, home), minimumHeight_(minimumHeight), minimumQuality_(minimumQuality) {}

    std::string name() const override { return "sface-2021dec"; }
    double minimumHeight() const override { return minimumHeight_; }
    double minimumQuality() const override { return minimumQuality_; }
    std::vector<DetectedFace> faces(const Picture& picture) const override;
    void warmUp() const override;

private:
    CompiledModel model_;
    double minimumHeight_;
    double minimumQuality_;
};

} // namespace tarnix
