#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "serve/http_message.h"

namespace tarnix {

class Studio;

// Takes a route's one answer, on the main thread.
using Respond = std::function<void(HTTPResponse)>;
// What a route answers, on the main thread, once its body is read: before
// it returns, but for a tool that finishes off the main thread, which
// answers once it has.
using RouteAnswer = std::function<void(Studio&, const Respond&)>;

// The largest body taken by a route that reads none, or only a short one.
inline constexpr std::size_t smallBodyLimit = 65'536;

// One of the routes an authorised request may take: "/mcp", "/call/<tool>",
// "/tools", "/thumb" and "/audio".
struct Route {
    // A longer body is refused before it is read.
    std::size_t bodyLimit = smallBodyLimit;
    // Reads the request's body, the slow part for a large one, off the main
    // thread; what it gives answers there.
    RouteAnswer (*prepare)(const HTTPRequest& request) = nullptr;
    // It only reads the studio (a picture, a sound): once a quit has begun
    // it is answered as gone rather than run. The tools' routes leave that
    // to each tool.
    bool reads = false;
};

// The route of a method and path, from the request's head alone.
std::optional<Route> route(std::string_view method, std::string_view path);
// The answer to a request no route takes.
HTTPResponse noRoute(const HTTPRequest& request);

// An answer whose body is the object written the server's one JSON way.
HTTPResponse jsonAnswer(const nlohmann::json& object, int status = 200);

} // namespace tarnix
