#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "media/embed/resource_bundle.h"
#include "media/embed/text_tokenizer.h"

namespace tarnix {

// The unigram tokenizer of the SigLIP text tower: every word, marked with
// "▁", is cut into the vocabulary pieces of the best total score.
class SigLIPTokenizer : public TextTokenizer {
public:
    static constexpr std::string_view wordMarker = "\u2581";
    static constexpr std::int32_t endToken = 1;
    static constexpr std::int32_t unknownToken = 2;

    // Loads "siglip_vocab.txt" (score TAB piece a line; the line number is
    // the id) from the resources folder. Throws EmbedderError::modelNotFound
    // when the file is missing, std::filesystem::filesystem_error when it
    // cannot be read as UTF-8, and EmbedderError::badOutput when it holds
    // 30,000 distinct pieces or fewer.
    explicit SigLIPTokenizer(std::int64_t contextLength, const std::filesystem::path& resources = resourceBundle());

    // A tokenizer of the text of a vocabulary file, checked as above.
    static SigLIPTokenizer fromVocabulary(std::string_view vocabulary, std::int64_t contextLength);

    std::vector<std::int32_t> encode(std::string_view text) const override;
    std::int64_t contextLength() const override { return contextLength_; }

private:
    struct Tables;

    SigLIPTokenizer(std::shared_ptr<const Tables> tables, std::int64_t contextLength);

    std::shared_ptr<const Tables> tables_;
    std::int64_t contextLength_;
};

} // namespace tarnix
