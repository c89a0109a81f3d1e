#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/bytes.h"
#include "domain/base/error.h"

namespace tarnix {

// One request as the local server reads it. Header names are lower case;
// the path is the target before its first "?", never percent-decoded.
struct HTTPRequest {
    std::string method; // upper-cased
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    Bytes body;

    // The header under the name, lower-cased before the look-up.
    std::optional<std::string> header(std::string_view name) const;
    std::string bodyText() const { return {body.begin(), body.end()}; }
};

// One answer. The server writes lower-case header names; content-length and
// connection are set when it is written.
struct HTTPResponse {
    int status = 200;
    std::map<std::string, std::string> headers;
    Bytes body;

    static HTTPResponse json(Bytes body, int status = 200);
    static HTTPResponse json(std::string_view body, int status = 200);
    static HTTPResponse text(std::string_view text, int status = 200);
    static HTTPResponse content(Bytes body, std::string contentType);
    static HTTPResponse accepted();
    // A whole file answered 200, or the one byte range the "range" value
    // asks for (206), or 416 for a range outside the file.
    static HTTPResponse ranged(const Bytes& file, std::string contentType, const std::optional<std::string>& range);

    std::string bodyText() const { return {body.begin(), body.end()}; }
};

inline constexpr std::string_view plainTextType = "text/plain; charset=utf-8";
inline constexpr std::string_view jsonType = "application/json";

// A listener that cannot start, or a request that cannot be read. what() is
// the text a 400 answer carries and the application logs.
class HTTPError : public Error {
public:
    enum class Case { bind, malformed };

    static HTTPError bind(std::uint16_t port, std::string_view reason);
    static HTTPError malformed(std::string_view text);

    Case which() const { return case_; }

private:
    HTTPError(Case which, const std::string& text) : Error(text), case_(which) {}
    Case case_;
};

} // namespace tarnix
