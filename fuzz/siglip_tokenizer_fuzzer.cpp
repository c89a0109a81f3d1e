/*
 * Feeds arbitrary text to a tokenizer, either as the vocabulary to load or as text to encode with
 * a built-in vocabulary, made on first use and shared by later inputs.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/embed/embedder_error.h"
#include "media/embed/siglip_tokenizer.h"

namespace {

const tarnix::SigLIPTokenizer& tokenizer() {
    static const tarnix::SigLIPTokenizer shared = [] {
        std::string vocabulary =
            "0\t<pad>\n0\t</s>\n0\t<unk>\n-2\t\u2581\n-1\t\u2581the\n-3\t\u2581a\n-3\tb\n-4\te\u0301\n"
            "-5\t\u2581\u00e9t\u00e9\n-1\ting\n-2\t\u2581\u2581\n-8\tq\n";
        // Twelve entries stand above, so the fillers start at 12 and bring the vocabulary to 30001
        // lines.
        for (int i = 12; i < 30001; ++i) vocabulary.append("-20\tzq").append(std::to_string(i)).append("\n");
        return tarnix::SigLIPTokenizer::fromVocabulary(vocabulary, 16);
    }();
    return shared;
}

} // namespace

// The first byte chooses: 0 loads the rest as a vocabulary, anything else
// encodes it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 0) {
        try {
            tarnix::SigLIPTokenizer::fromVocabulary(rest, 4).encode("a b");
        } catch (const tarnix::EmbedderError&) {}
        return 0;
    }
    // The shared tokenizer was made with length 16, so whatever the text, 16 ids must come back.
    if (tokenizer().encode(rest).size() != 16) __builtin_trap();
    return 0;
}
