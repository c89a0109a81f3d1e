/*
 * Fills sixteen bytes from the kernel's random source, stamps the version and variant bits into
 * them, and writes them out as hyphenated hexadecimal.
 */
#include "domain/base/random_uuid.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <sys/random.h>

#include "domain/base/error.h"

namespace tarnix {

std::string randomUUID(LetterCase letters) {
    std::array<std::uint8_t, 16> bytes{};
    ssize_t got = -1;
    // A signal may interrupt the call before it has any bytes, so EINTR tries again; any other
    // failure, or a short read, throws below.
    do got = getrandom(bytes.data(), bytes.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes.size())) throw Error("Tarnix could not make a random identifier.");
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    const char* digits = letters == LetterCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace tarnix
