/*
 * Looks up request headers, builds the answers and words the errors. The answer builders share no
 * state: each returns a fresh response whose content-length and connection are left to the
 * serializer. Range requests need the most care, since they choose between the whole file, a part
 * of it and a refusal.
 */
#include "serve/http_message.h"

#include <algorithm>

#include "domain/base/text.h"

namespace tarnix {

// Finds a name only if it was stored in lower case, as the parser does; a key stored with capitals
// is not matched.
std::optional<std::string> HTTPRequest::header(std::string_view name) const {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    auto found = headers.find(key);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

HTTPResponse HTTPResponse::json(Bytes body, int status) {
    return {status, {{"content-type", std::string(jsonType)}}, std::move(body)};
}

HTTPResponse HTTPResponse::json(std::string_view body, int status) {
    return json(Bytes(body.begin(), body.end()), status);
}

HTTPResponse HTTPResponse::text(std::string_view text, int status) {
    return {status, {{"content-type", std::string(plainTextType)}}, Bytes(text.begin(), text.end())};
}

HTTPResponse HTTPResponse::content(Bytes body, std::string contentType) {
    return {200, {{"content-type", std::move(contentType)}}, std::move(body)};
}

HTTPResponse HTTPResponse::accepted() { return {202, {}, {}}; }

// A range with another unit, a comma or no dash gets the whole file rather than an error. Of 1000
// bytes, "bytes=200-299" gives 100.
HTTPResponse HTTPResponse::ranged(const Bytes& file, std::string contentType, const std::optional<std::string>& range) {
    const auto n = static_cast<std::int64_t>(file.size());
    HTTPResponse whole{200, {{"content-type", contentType}, {"accept-ranges", "bytes"}}, file};
    constexpr std::string_view unit = "bytes=";
    if (!range || !range->starts_with(unit) || range->find(',') != std::string::npos) return whole;
    std::string_view spec = std::string_view(*range).substr(unit.size());
    auto dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    std::string_view first = spec.substr(0, dash);
    std::string_view second = spec.substr(dash + 1);
    std::int64_t start = 0;
    std::int64_t end = n - 1;
    // With nothing before the dash the number counts from the end: "-100" of 1000 bytes starts at
    // 900, and a count above the size starts at 0.
    if (first.empty()) {
        auto suffix = wholeNumberFromText(second);
        if (second.empty() || !suffix || *suffix <= 0) return whole;
        start = std::max<std::int64_t>(0, n - *suffix);
    } else {
        auto from = wholeNumberFromText(first);
        if (!from) return whole;
        start = *from;
        // An open end, as in "500-", keeps the last byte; an end past the file is clamped to it.
        if (auto to = wholeNumberFromText(second)) end = std::min(*to, n - 1);
    }
    // A usable range on an empty file ends here too, since its start cannot be below a size of 0.
    if (start >= n || end < start) {
        HTTPResponse refused{416, {{"content-type", contentType}, {"accept-ranges", "bytes"}}, {}};
        refused.headers["content-range"] = "bytes */" + std::to_string(n);
        return refused;
    }
    // Both positions are inclusive, hence the + 1: "0-0" copies one byte.
    HTTPResponse part{206,
                      {{"content-type", std::move(contentType)}, {"accept-ranges", "bytes"}},
                      Bytes(file.begin() + start, file.begin() + end + 1)};
    part.headers["content-range"] =
        "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(n);
    return part;
}

HTTPError HTTPError::bind(std::uint16_t port, std::string_view reason) {
    return HTTPError(Case::bind, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::string(reason));
}

HTTPError HTTPError::malformed(std::string_view text) {
    return HTTPError(Case::malformed, "malformed request: " + std::string(text));
}

} // namespace tarnix
