/*
 * Turns raw request bytes into a request and an answer back into bytes, holding no state between
 * calls. While bytes arrive, the framing step finds the end of the header block and the announced
 * body length, from which the expected length tells whether the whole request is in. Only then
 * should the bytes be parsed, since parsing takes everything after the header block as the body.
 * The helpers above these steps mostly pass views, so the text they cut up must outlive the
 * pieces.
 */
#include "serve/http_wire.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "domain/base/text.h"

namespace tarnix {

namespace {

constexpr std::string_view terminator = "\r\n\r\n";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Changes only A to Z, whatever the locale, so bytes of multi-byte characters pass through
// untouched.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return lower;
}

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c); });
    return upper;
}

// Gives at least one line, even for empty text, so a caller may take the front unchecked. The
// lines are views into the text: "a\r\n\r\nb" gives "a", an empty line and "b".
std::vector<std::string_view> crlfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        auto end = text.find("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return lines;
}

// Decodes all of the text or none of it: one bad escape gives nothing, and the caller chooses the
// fallback. A plus sign is left as it is.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters: in "%4" the index 0 + 2 reaches the size 2, so it
        // is refused before reading past the end.
        if (i + 2 >= text.size()) return std::nullopt;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = hex(text[i + 1]);
        int low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Escapes can spell any byte, so a result that the UTF-8 check would alter is refused, not
    // repaired.
    if (validUTF8(out) != out) return std::nullopt;
    return out;
}

// Splits at "&", then at the first "=" after any leading ones, so "a=b=c" gives "a" the value
// "b=c" and a bare "a" an empty one. A repeated key keeps its last value.
std::map<std::string, std::string> queryPairs(std::string_view text) {
    std::map<std::string, std::string> pairs;
    while (!text.empty()) {
        auto amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        while (!piece.empty() && piece.front() == '=') piece.remove_prefix(1);
        // A piece of equals signs alone names nothing and is skipped.
        if (piece.empty()) continue;
        auto equals = piece.find('=');
        std::string_view key = piece.substr(0, equals);
        std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
        // Plus signs become spaces before decoding, so that an escaped plus survives: "1+2%2B"
        // ends as "1 2+". Keys keep their plus signs.
        std::string plusless(value);
        std::replace(plusless.begin(), plusless.end(), '+', ' ');
        // Text that does not decode is kept as sent; for a value that means with its plus signs
        // too.
        pairs[percentDecoded(key).value_or(std::string(key))] = percentDecoded(plusless).value_or(std::string(value));
    }
    return pairs;
}

} // namespace

// Reads only as much of the header block as it takes to size the request. "POST /x HTTP/1.1",
// "Content-Length: 5" and the blank line give a head of 39 bytes and a body of 5.
std::optional<HTTPWire::Framing> HTTPWire::framing(std::string_view buffer) {
    auto end = buffer.find(terminator);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string head = validUTF8(buffer.substr(0, end));
    std::int64_t contentLength = 0;
    bool requestLine = true;
    for (std::string_view line : crlfLines(head)) {
        if (line.empty()) continue;
        if (requestLine) {
            requestLine = false;
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (asciiLower(line.substr(0, colon)) != "content-length") continue;
        // A length that is not a number counts as 0, and of several content-length lines the last
        // one wins, as it does in the parsed headers.
        contentLength = wholeNumberFromText(trimmed(line.substr(colon + 1))).value_or(0);
    }
    // A negative length would end the request inside its own header block.
    if (contentLength < 0) contentLength = 0;
    // The head is measured in the buffer as received, not in the checked copy, whose length may
    // differ.
    return Framing{end + terminator.size(), static_cast<std::uint64_t>(contentLength)};
}

std::optional<std::size_t> HTTPWire::expectedLength(std::string_view buffer) {
    const auto laid = framing(buffer);
    if (!laid) return std::nullopt;
    // Tested by subtraction before adding: where size_t is 32 bits wide, the sum could wrap and
    // pass for a short request.
    if (laid->body > std::numeric_limits<std::size_t>::max() - laid->head) return std::nullopt;
    const std::size_t total = laid->head + static_cast<std::size_t>(laid->body);
    if (buffer.size() < total) return std::nullopt;
    return total;
}

// Does not compare the body with content-length, so the caller must cut the buffer to the expected
// length first.
HTTPRequest HTTPWire::parse(std::string_view bytes) {
    auto end = bytes.find(terminator);
    if (end == std::string_view::npos) throw HTTPError::malformed("no header terminator");
    // Kept in a local of its own because the lines, the tokens and the target below are views into
    // it.
    const std::string head = validUTF8(bytes.substr(0, end));
    auto lines = crlfLines(head);

    std::vector<std::string_view> tokens;
    std::string_view requestLine = lines.front();
    while (!requestLine.empty()) {
        auto space = requestLine.find(' ');
        // A space at position 0 means a run of spaces, which yields no empty token.
        if (space != 0) tokens.push_back(requestLine.substr(0, space));
        if (space == std::string_view::npos) break;
        requestLine.remove_prefix(space + 1);
    }
    // Method and target are required; a protocol version may be absent and is not looked at.
    if (tokens.size() < 2) throw HTTPError::malformed("bad request line");

    HTTPRequest request;
    request.method = asciiUpper(tokens[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto colon = lines[i].find(':');
        if (colon == std::string_view::npos) continue;
        // Lower-case keys are what the header look-up relies on; a repeated header keeps its last
        // value.
        request.headers[asciiLower(lines[i].substr(0, colon))] = std::string(trimmed(lines[i].substr(colon + 1)));
    }
    // Framing knows content-length only, so a chunked body would be taken for an empty or wrongly
    // cut one; it is refused with a text that says what to send.
    if (auto encoding = request.header("transfer-encoding");
        encoding && asciiLower(*encoding).find("chunked") != std::string::npos)
        throw HTTPError::malformed("chunked request bodies are not supported; send content-length");

    std::string_view target = tokens[1];
    auto question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = queryPairs(target.substr(question + 1));
    // Taken from the original bytes, not the checked head, so binary bodies arrive unchanged.
    std::string_view body = bytes.substr(end + terminator.size());
    request.body.assign(body.begin(), body.end());
    return request;
}

// The views point at string literals, so they stay valid after the call.
std::string_view HTTPWire::reason(int status) {
    static const std::map<int, std::string_view> reasons{
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    };
    auto found = reasons.find(status);
    return found == reasons.end() ? "" : found->second;
}

// Writes the status line, the headers in the map's sorted order, a blank line and the body. A
// status without a phrase still keeps the space after its number.
Bytes HTTPWire::serialize(const HTTPResponse& response) {
    std::string text =
        "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reason(response.status)) + "\r\n";
    // Works on a copy, so the two headers set next replace whatever the response carried and the
    // length matches the body written.
    auto headers = response.headers;
    headers["content-length"] = std::to_string(response.body.size());
    headers["connection"] = "close";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    text += "\r\n";
    Bytes bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), response.body.begin(), response.body.end());
    return bytes;
}

} // namespace tarnix
