#pragma once

#include <cstddef>
#include <string>

namespace tarnix {

// The detail of a command on many rows: the text, "x" and the count, as in
// "mira quell x3". Appended in place: prepending to a number's text trips a
// false alarm of the compiler's overlap check.
inline std::string countDetail(std::string text, std::size_t count) {
    text += 'x';
    text += std::to_string(count);
    return text;
}

} // namespace tarnix
