#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/embed/embedder.h"
#include "media/embed/resource_bundle.h"
#include "media/embed/text_tokenizer.h"
#include "platform/compiled_model.h"

namespace tarnix {

// The image and text towers of one model pair on TorchScript. The image
// tower takes "image", float32 [n, 3, H, W] RGB in 0...1 (the picture
// scaled to cover H x W and cropped about its centre); the text tower takes
// "tokens", int32 [1, context length]; both give "embedding" [n, dimension],
// returned as the model gives it.
class TorchEmbedder : public Embedder {
public:
    static constexpr std::array<std::string_view, 1> sigLIPNames{"ViT-B-16-SigLIP-256"};
    static constexpr std::array<std::string_view, 1> peCoreNames{"PE-Core-B-16"};

    struct ModelPair {
        std::filesystem::path image;
        std::filesystem::path text;
    };

    // The first base name N, in order, whose "N-image.tsmodel" and
    // "N-text.tsmodel" both lie in the folder.
    static std::optional<ModelPair> modelPair(const std::vector<std::string_view>& names,
                                              const std::filesystem::path& folder);

    // Reads the dimension and the context length from the towers' metadata
    // (loading a tower only when its metadata lacks them: a load failure is
    // thrown) and makes the tokenizer from the resources (its errors are
    // thrown).
    TorchEmbedder(const ModelPair& pair, ModelHome* home, const std::filesystem::path& resources = resourceBundle());

    std::int64_t dimension() const override { return dimension_; }
    std::string name() const override { return name_; }
    std::vector<float> embedPicture(const Picture& picture) const override;
    // One forward pass over all the pictures. When the output is not one
    // vector of the dimension per picture, the pictures go one at a time and
    // the first failure is thrown ("expected <dimension> got <count>").
    std::vector<std::vector<float>> embedPictures(const std::vector<Picture>& pictures) const override;
    // Single pictures on more inference threads beat batches of 4 or 8 on
    // fewer, with the cores shared among the threads (measured with a
    // ViT-B/16 tower at 256 pixels; the README has the figures).
    std::int64_t batchSize() const override { return 1; }
    std::vector<float> embedText(std::string_view text) const override;
    std::string templateSet() const override { return templateSet_; }
    void warmUp(EmbedderTower tower) const override;

    // The named output, which must hold exactly the expected count;
    // otherwise EmbedderError::badOutput "missing <name>" or
    // "expected <count> got <count>".
    static std::vector<float> readVector(const ModelOutputs& outputs, const std::string& name, std::int64_t expected);

private:
    std::int64_t dimension_;
    std::string name_;
    CompiledModel image_;
    CompiledModel text_;
    std::unique_ptr<const TextTokenizer> tokenizer_;
    std::string templateSet_;
};

} // namespace tarnix
