#pragma once

#include <string>

namespace tarnix {

// A random version-4 UUID in its 36-character lower-case text form
// (8-4-4-4-12 hexadecimal digits with hyphens), drawn from the system's
// cryptographic random source.
std::string randomUUID();

} // namespace tarnix
