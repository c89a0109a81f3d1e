#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "serve/http_message.h"

namespace tarnix {

// The small part of HTTP/1.1 the local server speaks: one request a
// connection, bodies delimited by content-length only, every answer closing
// the connection.
struct HTTPWire {
    HTTPWire() = delete;

    // The byte length of the first request in the buffer (header block,
    // blank line and body), or nothing while it has not all arrived.
    static std::optional<std::size_t> expectedLength(std::string_view buffer);
    // How a request is laid out once its header block is in.
    struct Framing {
        std::size_t head = 0; // the header block with its blank line
        std::uint64_t body = 0; // what content-length announces
    };
    // Nothing while the buffer holds no whole header block.
    static std::optional<Framing> framing(std::string_view buffer);
    // Exactly one request's bytes; throws HTTPError::malformed.
    static HTTPRequest parse(std::string_view bytes);
    static Bytes serialize(const HTTPResponse& response);
    // The standard phrase of a status; empty for a code without one.
    static std::string_view reason(int status);
};

} // namespace tarnix
