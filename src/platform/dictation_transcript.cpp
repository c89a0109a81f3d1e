/*
 * Joins each trimmed recogniser result to the settled words, which only a final result replaces.
 */
#include "platform/dictation_transcript.h"

#include "domain/base/text.h"

namespace tarnix {

DictationUpdate DictationTranscript::result(std::string_view text, bool isFinal, float level) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    const std::string_view piece = first == std::string_view::npos
                                       ? std::string_view()
                                       : text.substr(first, text.find_last_not_of(" \t\r\n\v\f") + 1 - first);
    const std::string joined = committed_.empty() ? std::string(piece) : committed_ + " " + std::string(piece);
    // With "hello" settled, a provisional " wor" gives "hello wor" but leaves committed_ at
    // "hello", so the next result replaces "wor".
    if (!isFinal) return {std::string(trimmedSpacesAndTabs(joined)), false, level};
    committed_ = std::string(trimmedSpacesAndTabs(joined));
    return {committed_, true, level};
}

} // namespace tarnix
