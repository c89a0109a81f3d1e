#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnix {

// Turns text into the fixed-length token ids a text tower takes.
// Implementations are immutable once built and safe to call from several
// threads at once.
class TextTokenizer {
public:
    virtual ~TextTokenizer() = default;

    // Always exactly contextLength() ids; never fails.
    virtual std::vector<std::int32_t> encode(std::string_view text) const = 0;
    virtual std::int64_t contextLength() const = 0;
};

} // namespace tarnix
