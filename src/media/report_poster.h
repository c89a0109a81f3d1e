#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "domain/base/error.h"

namespace tarnix {

// The answer of the report service: an HTTP status and the body.
struct PostAnswer {
    int status = 0;
    std::string body;

    bool operator==(const PostAnswer&) const = default;
};

// A post that got no HTTP answer: no network, no such host, a refused
// connection, the time-out, a stop, or an address that is not taken.
class PostError : public Error {
public:
    using Error::Error;
};

// Posts JSON to the maker's report service. Only https addresses are taken,
// and plain http to this computer's own 127.0.0.1 (the tests' service);
// nothing follows a redirect. The call blocks until the answer, the
// time-out or a stop, so it is made off the main thread.
class ReportPoster {
public:
    virtual ~ReportPoster() = default;

    // "POST" with "Content-Type: application/json" and, when not empty,
    // the "User-Agent" given. Throws PostError without an HTTP answer; a
    // stop requested meanwhile ends the post soon, without one.
    virtual PostAnswer post(const std::string& url, const std::string& json, const std::string& userAgent,
                            std::chrono::milliseconds timeout, std::stop_token stop) const = 0;
};

// Whether an address may be posted to: https, or http to 127.0.0.1.
bool reportAddressTaken(const std::string& url);

} // namespace tarnix
