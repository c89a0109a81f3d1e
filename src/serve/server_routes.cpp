/*
 * Maps a request's method and path to a body limit and a handler, and holds the handlers for tool
 * calls, thumbnails and clip sound. Work is split in two: the prepare step sees only the request
 * and parses its body, and the RouteAnswer it returns runs later on the main thread with the
 * Studio. That second step replies through respond, at once or from a callback when a tool
 * finishes. Failures become JSON error replies, so the handlers here answer bad input instead of
 * throwing.
 */
#include "serve/internal/server_routes.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>

#include "core/footage/clip_pictures.h"
#include "core/studio/studio.h"
#include "domain/base/json.h"
#include "domain/base/text.h"
#include "media/frame_encoder.h"
#include "serve/http_listener.h"
#include "serve/json_rpc.h"
#include "serve/mcp_server.h"
#include "serve/mcp_tools.h"
#include "serve/tool_catalog.h"
#include "store/clips.h"
#include "store/shots.h"

namespace tarnix {

namespace {

constexpr double thumbQuality = 0.72;

// An absent key gives nullopt, not zero, which lets thumb choose its branch by which key is there.
std::optional<std::int64_t> queryInt(const HTTPRequest& request, const std::string& key) {
    auto found = request.query.find(key);
    if (found == request.query.end()) return std::nullopt;
    return wholeNumberFromText(found->second);
}

std::optional<double> queryNumber(const HTTPRequest& request, const std::string& key) {
    auto found = request.query.find(key);
    if (found == request.query.end()) return std::nullopt;
    return numberFromText(found->second);
}

RouteAnswer mcp(const HTTPRequest& request) {
    JSONRPC::Message message;
    try {
        message = JSONRPC::parse(request.bodyText());
    } catch (const JSONRPC::Failure& failure) {
        // Built inside the handler because failure is gone once it ends. The error carries no id,
        // since no message was parsed to take one from.
        HTTPResponse refusal =
            HTTPResponse::json(JSONRPC::encodeError(failure.code, failure.what(), failure.data, std::nullopt), 400);
        return [refusal](Studio&, const Respond& respond) { respond(refusal); };
    }
    return [message = std::move(message)](Studio& studio, const Respond& respond) {
        MCPServer(studio).handle(message, [respond](std::optional<Bytes> body) {
            // No body from the server means there is nothing to send back, so the caller gets a
            // bare accepted reply.
            respond(body ? HTTPResponse::json(std::move(*body)) : HTTPResponse::accepted());
        });
    };
}

RouteAnswer eventStream(const HTTPRequest&) {
    return [](Studio&, const Respond& respond) {
        respond(HTTPResponse::text("this server does not open an event stream", 405));
    };
}

// A body that is not a JSON object calls the tool without arguments; one
// nested too deep is refused with its sentence.
nlohmann::json toolArguments(const HTTPRequest& request) {
    nlohmann::json body;
    try {
        body = parseJson(request.bodyText());
    } catch (const NestingError&) {
        // Passed on so that callTool answers 400, while other unreadable bodies below become an
        // empty argument object.
        throw;
    } catch (const DecodingError&) {
        return nlohmann::json::object();
    }
    return body.is_object() ? body : nlohmann::json::object();
}

RouteAnswer callTool(const HTTPRequest& request) {
    // route sends only paths starting with "/call/" here, so the cut stays in range: "/call/find"
    // gives "find", and "/call/" alone gives an empty name.
    std::string name = request.path.substr(std::string_view("/call/").size());
    nlohmann::json arguments;
    try {
        arguments = toolArguments(request);
    } catch (...) {
        // A prepare step can only answer through the function it returns, so the exception is kept
        // as a pointer and turned into text when the reply is made.
        return [name, failure = std::current_exception()](Studio&, const Respond& respond) {
            respond(jsonAnswer({{"error", toolFailureText(name, failure)}}, 400));
        };
    }
    return [name = std::move(name), arguments = std::move(arguments)](Studio& studio, const Respond& respond) {
        MCPTools::call(name, arguments, studio, [name, respond](std::future<nlohmann::json> outcome) {
            HTTPResponse response;
            try {
                // A tool that failed rethrows from get(), which is why the call sits inside the
                // try.
                response = jsonAnswer(outcome.get());
            } catch (...) {
                response = jsonAnswer({{"error", toolFailureText(name, std::current_exception())}}, 400);
            }
            respond(std::move(response));
        });
    };
}

RouteAnswer tools(const HTTPRequest&) {
    return [](Studio&, const Respond& respond) { respond(jsonAnswer({{"tools", toolCatalog()}})); };
}

HTTPResponse thumb(const HTTPRequest& request, Studio& studio) {
    std::optional<Clip> clip;
    std::string label;
    std::optional<double> time = queryNumber(request, "at");
    // When both keys are given, shot wins and clip is ignored.
    if (auto shotID = queryInt(request, "shot")) {
        const std::string missing = "no shot " + std::to_string(*shotID);
        std::optional<Shot> found;
        try {
            found = shot(*studio.store, ShotID{*shotID});
            if (found) clip = tarnix::clip(*studio.store, found->clipID);
        } catch (const std::exception&) {
            // A failing store is answered like a missing row, with 404. This also covers a shot
            // that was found but whose clip could not be read.
            clip.reset();
        }
        if (!found || !clip) return jsonAnswer({{"error", missing}}, 404);
        // A time given in the query wins over the shot's own keyframe.
        if (!time) time = found->keyframe;
        label = "shot " + std::to_string(*shotID);
    } else if (auto clipID = queryInt(request, "clip")) {
        try {
            clip = tarnix::clip(*studio.store, ClipID{*clipID});
        } catch (const std::exception&) {
            clip.reset();
        }
        if (!clip) return jsonAnswer({{"error", "no clip " + std::to_string(*clipID)}}, 404);
        if (!time) time = 0;
        label = "clip " + std::to_string(*clipID);
    } else {
        return jsonAnswer({{"error", "thumb needs ?shot=<id> or ?clip=<id>&at=<s>"}}, 400);
    }
    // Both branches above have set clip and time or returned, so neither is empty here.
    auto picture = tarnix::picture(studio, *clip, *time);
    if (!picture) return jsonAnswer({{"error", "no picture for " + label}}, 404);
    // Width is held to 32 through 2048: w=10 asks for 32 and w=5000 for 2048. Without w the
    // picture keeps its size.
    if (auto width = queryInt(request, "w")) *picture = picture->fitted(std::clamp<std::int64_t>(*width, 32, 2048));
    std::optional<Bytes> jpeg;
    // Without an encoder jpeg stays empty and ends in the same 500 as a failed encoding.
    if (studio.adapters.encoder) jpeg = studio.adapters.encoder->encodeStill(*picture, StillFormat::jpeg, thumbQuality);
    if (!jpeg) return jsonAnswer({{"error", "cannot encode " + label}}, 500);
    return HTTPResponse::content(std::move(*jpeg), "image/jpeg");
}

HTTPResponse audio(const HTTPRequest& request, Studio& studio) {
    auto clipID = queryInt(request, "clip");
    if (!clipID) return jsonAnswer({{"error", "audio needs ?clip=<id>"}}, 400);
    const std::string missing = "no sound for clip " + std::to_string(*clipID);
    auto file = studio.proxy.existingAudio(ClipID{*clipID});
    if (!file) return jsonAnswer({{"error", missing}}, 404);
    std::ifstream in(*file, std::ios::binary);
    if (!in) return jsonAnswer({{"error", missing}}, 404);
    // The whole file is loaded even when the request names a range; the range is applied to these
    // bytes afterwards.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return jsonAnswer({{"error", missing}}, 404);
    const std::string type = file->extension() == ".m4a" ? "audio/mp4" : "audio/x-caf";
    return HTTPResponse::ranged(bytes, type, request.header("range"));
}

} // namespace

HTTPResponse jsonAnswer(const nlohmann::json& object, int status) {
    return HTTPResponse::json(JSONRPC::serialize(object), status);
}

// Looked up twice for a request: from its head, to refuse unknown paths and oversized bodies
// early, and again to prepare the answer. Both must agree, so the result depends on method and
// path alone. Matches are exact except for the "/call/" prefix.
std::optional<Route> route(std::string_view method, std::string_view path) {
    if (method == "POST" && path == "/mcp") return Route{maximumRequestBytes, mcp};
    if (method == "GET" && path == "/mcp") return Route{smallBodyLimit, eventStream};
    if (method == "POST" && path.starts_with("/call/")) return Route{maximumRequestBytes, callTool};
    if (method == "GET" && path == "/tools") return Route{smallBodyLimit, tools};
    if (method == "GET" && path == "/thumb")
        return Route{.bodyLimit = smallBodyLimit,
                     .prepare = [](const HTTPRequest& request) -> RouteAnswer {
                         // The request is captured by copy because the answer runs after prepare
                         // has returned, when the caller's object may have been moved from.
                         return [request](Studio& studio, const Respond& respond) { respond(thumb(request, studio)); };
                     },
                     .reads = true};
    if (method == "GET" && path == "/audio")
        return Route{.bodyLimit = smallBodyLimit,
                     .prepare = [](const HTTPRequest& request) -> RouteAnswer {
                         return [request](Studio& studio, const Respond& respond) { respond(audio(request, studio)); };
                     },
                     .reads = true};
    return std::nullopt;
}

HTTPResponse noRoute(const HTTPRequest& request) {
    // takesToken in the server recognises a running server by this 404 and the exact text "no
    // route for GET " right after the error key, so a change to the wording, status or JSON
    // spacing must be made there too.
    return jsonAnswer({{"error", "no route for " + excerpt(request.method) + " " + excerpt(request.path)}}, 404);
}

} // namespace tarnix
