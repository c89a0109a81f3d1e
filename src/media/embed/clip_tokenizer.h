#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "media/embed/resource_bundle.h"
#include "media/embed/text_tokenizer.h"

namespace tarnix {

// The byte-level BPE tokenizer of the CLIP family of text towers, with the
// special tokens spelled "<start_of_text>" and "<end_of_text>".
class CLIPTokenizer : public TextTokenizer {
public:
    static constexpr std::int32_t startToken = 49406;
    static constexpr std::int32_t endToken = 49407;
    static constexpr std::int64_t defaultContextLength = 77;

    // Loads "bpe_merges.txt" from the resources folder. Throws
    // EmbedderError::modelNotFound when the file is missing,
    // std::filesystem::filesystem_error when it cannot be read as UTF-8, and
    // EmbedderError::badOutput when its merges do not put "<end_of_text>" at
    // endToken.
    explicit CLIPTokenizer(std::int64_t contextLength, const std::filesystem::path& resources = resourceBundle());

    // A tokenizer of the text of a merges file, checked as above.
    static CLIPTokenizer fromMerges(std::string_view merges, std::int64_t contextLength);

    std::vector<std::int32_t> encode(std::string_view text) const override;
    std::int64_t contextLength() const override { return contextLength_; }

private:
    struct Tables;

    CLIPTokenizer(std::shared_ptr<const Tables> tables, std::int64_t contextLength);

    std::shared_ptr<const Tables> tables_;
    std::int64_t contextLength_;
};

} // namespace tarnix
