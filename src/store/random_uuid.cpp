/*
 * Draws 16 random bytes, stamps the version and variant bits over them and writes them as
 * hexadecimal text, throwing if OpenSSL cannot supply the bytes.
 */
#include "store/random_uuid.h"

#include <array>
#include <cstdint>

#include <openssl/rand.h>

#include "domain/error.h"

namespace tarnix {

std::string randomUUID() {
    std::array<std::uint8_t, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw Error("Tarnix could not make a random identifier.");
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes split the 16 into groups of 4, 2, 2, 2 and 6.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace tarnix
