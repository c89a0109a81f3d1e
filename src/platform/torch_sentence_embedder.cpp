/*
 * Turns a sentence into a unit-length vector, or into nothing when it is blank or the prediction
 * fails or does not fit. Loading first reads the model's declared shapes through a temporary
 * CompiledModel, then builds the embedder with a tokenizer of the matching context length.
 */
#include "platform/torch_sentence_embedder.h"

#include "domain/numeric/unit_vector.h"
#include "media/embed/clip_tokenizer.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

// The result is a view into the caller's text, not a copy. For "  hi \n" the first kept index is 2
// and the last 3, so 3 - 2 + 1 = 2 characters remain.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::unique_ptr<TorchSentenceEmbedder> TorchSentenceEmbedder::load(const fs::path& modelsFolder,
                                                                   const std::string& language, ModelHome* home,
                                                                   const fs::path& resources) {
    const fs::path model = modelsFolder / ("SentenceEmbedding-" + language + std::string(modelFolderExtension));
    std::error_code error;
    if (!fs::exists(model, error)) return nullptr;
    try {
        const CompiledModel probe(model, nullptr);
        const auto output = probe.outputShape("embedding");
        // The last entry is the vector's dimension, so [1, 512] gives 512. Without a positive one
        // embed could not check its results, and the model is refused.
        if (!output || output->empty() || output->back() < 1) return nullptr;
        const auto input = probe.inputShape("tokens");
        const std::int64_t contextLength =
            input && !input->empty() ? input->back() : CLIPTokenizer::defaultContextLength;
        return std::make_unique<TorchSentenceEmbedder>(model, output->back(),
                                                       std::make_unique<CLIPTokenizer>(contextLength, resources), home);
    } catch (const std::exception&) {
        return nullptr;
    }
}

TorchSentenceEmbedder::TorchSentenceEmbedder(const fs::path& model, std::int64_t dimension,
                                             std::unique_ptr<const TextTokenizer> tokenizer, ModelHome* home)
    : model_(model, home), dimension_(dimension), tokenizer_(std::move(tokenizer)) {}

std::optional<std::vector<float>> TorchSentenceEmbedder::embed(std::string_view text) const {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    std::vector<std::int32_t> tokens = tokenizer_->encode(text);
    // Taken before the tokens are moved into the input below, where their size could no longer be
    // relied on.
    const auto count = static_cast<std::int64_t>(tokens.size());
    std::vector<float> vector;
    try {
        // One prediction at a time per embedder; tokenizing stays outside the lock, so callers
        // wait only for the model.
        const std::lock_guard guard(serial_);
        const ModelOutputs outputs = model_.predict({{"tokens", {1, count}, std::move(tokens)}});
        const auto found = outputs.find("embedding");
        if (found == outputs.end()) return std::nullopt;
        vector = found->second.values;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Callers rely on dimension(), so a vector of another size is withheld rather than returned.
    if (static_cast<std::int64_t>(vector.size()) != dimension_) return std::nullopt;
    if (!normalizeToUnitLength(vector)) return std::nullopt;
    return vector;
}

} // namespace tarnix
