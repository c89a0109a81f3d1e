#pragma once

#include <string>

namespace tarnix {

enum class LetterCase { lower, upper };

// A random version-4 UUID in its 36-character text form (8-4-4-4-12
// hexadecimal digits with hyphens), drawn from the kernel's cryptographic
// random source.
std::string randomUUID(LetterCase letters = LetterCase::lower);

} // namespace tarnix
