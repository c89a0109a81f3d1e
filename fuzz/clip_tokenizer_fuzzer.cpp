#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/embed/clip_tokenizer.h"

namespace {

// A merges file of the shipped length: merges of common letters first, so
// that words really merge, then fillers no text produces.
const tarnix::CLIPTokenizer& tokenizer() {
    static const tarnix::CLIPTokenizer shared = [] {
        std::string merges = "t h\ne r</w>\ni n\na n\nth e</w>\no n\ne r\nin g</w>\n< <\n' s</w>\na a\naa a\n";
        for (int i = 12; i < 48894; ++i) merges.append("Q").append(std::to_string(i)).append(" Q\n");
        return tarnix::CLIPTokenizer::fromMerges(merges, 32);
    }();
    return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::int32_t> ids = tokenizer().encode({reinterpret_cast<const char*>(data), size});
    if (ids.size() != 32 || ids.front() != tarnix::CLIPTokenizer::startToken) __builtin_trap();
    return 0;
}
