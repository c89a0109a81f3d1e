#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/embed/resource_bundle.h"
#include "media/embed/text_embedder.h"
#include "media/embed/text_tokenizer.h"
#include "platform/compiled_model.h"

namespace tarnix {

// Sentence vectors of one language from the TorchScript model
// "SentenceEmbedding-<language>": "tokens" int32 [1, context length] from the
// CLIP tokenizer to "embedding" [1, dimension], returned at unit length.
class TorchSentenceEmbedder : public TextEmbedder {
public:
    // Nothing when the model is not in the folder, its output is not
    // declared, or the tokenizer or the model cannot be had. Never fails.
    static std::unique_ptr<TorchSentenceEmbedder> load(const std::filesystem::path& modelsFolder,
                                                       const std::string& language, ModelHome* home,
                                                       const std::filesystem::path& resources = resourceBundle());

    TorchSentenceEmbedder(const std::filesystem::path& model, std::int64_t dimension,
                          std::unique_ptr<const TextTokenizer> tokenizer, ModelHome* home);

    std::int64_t dimension() const override { return dimension_; }
    std::string name() const override { return model_.name(); }
    std::optional<std::vector<float>> embed(std::string_view text) const override;

private:
    CompiledModel model_;
    std::int64_t dimension_;
    std::unique_ptr<const TextTokenizer> tokenizer_;
    mutable std::mutex serial_;
};

} // namespace tarnix
