#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// Sentences into vectors, so that transcripts compare by meaning.
// Implementations must allow calls from several threads at once.
class TextEmbedder {
public:
    virtual ~TextEmbedder() = default;

    virtual std::int64_t dimension() const = 0;
    // The sentence model's identity.
    virtual std::string name() const = 0;
    // Nothing when the text is blank after trimming white space or the model
    // has no vector for it. Never fails.
    virtual std::optional<std::vector<float>> embed(std::string_view text) const = 0;
};

} // namespace tarnix
