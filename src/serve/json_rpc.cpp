/*
 * Reads one request body into a Message and writes results and errors back out as bytes. parse
 * checks little more than that the body is an object with a string method; params and
 * protocolVersion read the rest out of raw when asked. Both encoders wrap their value in the same
 * envelope and end in serialize, where a value that cannot be written becomes a fixed error body.
 */
#include "serve/json_rpc.h"

#include "domain/base/json.h"

namespace tarnix::JSONRPC {

namespace {

// A ready literal, so that answering a failed encoding needs no encoding itself. Its id is null
// whatever id the request carried.
constexpr std::string_view fallbackBody =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"cannot encode result"}})";

nlohmann::json idOrNull(const std::optional<nlohmann::json>& id) { return id ? *id : nlohmann::json(nullptr); }

} // namespace

const nlohmann::json& Message::params() const {
    // Static because params returns a reference: a local object would be gone before the caller
    // read it.
    static const nlohmann::json none = nlohmann::json::object();
    auto found = raw.find("params");
    if (found != raw.end() && found->is_object()) return *found;
    return none;
}

std::optional<std::string> Message::protocolVersion() const {
    const auto& given = params();
    if (auto meta = given.find("_meta"); meta != given.end() && meta->is_object()) {
        auto version = meta->find("io.modelcontextprotocol/protocolVersion");
        if (version != meta->end() && version->is_string()) return version->get<std::string>();
    }
    if (auto version = given.find("protocolVersion"); version != given.end() && version->is_string())
        return version->get<std::string>();
    return std::nullopt;
}

Message parse(std::string_view body) {
    nlohmann::json object;
    try {
        object = parseJson(body);
    } catch (const NestingError& error) {
        throw Failure(parseError, error.what());
    } catch (const DecodingError&) {
        throw Failure(parseError, "not a JSON object");
    }
    if (!object.is_object()) throw Failure(parseError, "not a JSON object");
    auto method = object.find("method");
    if (method == object.end() || !method->is_string()) throw Failure(invalidRequest, "no method");
    Message message{method->get<std::string>(), std::nullopt, {}};
    // A null id fills the optional with a JSON null, so that request is answered; with no id key
    // it stays empty and the message is a notification. The id is copied before the move below
    // empties object.
    if (auto id = object.find("id"); id != object.end()) message.id = *id;
    message.raw = std::move(object);
    return message;
}

Bytes encodeResult(const nlohmann::json& result, const std::optional<nlohmann::json>& id) {
    return serialize({{"jsonrpc", "2.0"}, {"id", idOrNull(id)}, {"result", result}});
}

Bytes encodeError(std::int64_t code, std::string_view message, const std::optional<nlohmann::json>& data,
                  const std::optional<nlohmann::json>& id) {
    nlohmann::json error{{"code", code}, {"message", message}};
    if (data) error["data"] = *data;
    return serialize({{"jsonrpc", "2.0"}, {"id", idOrNull(id)}, {"error", error}});
}

std::string serializeText(const nlohmann::json& object) {
    try {
        return writeJson(object);
    } catch (const EncodingError&) {
        return std::string(fallbackBody);
    } catch (const nlohmann::json::exception&) {
        return std::string(fallbackBody);
    }
}

Bytes serialize(const nlohmann::json& object) {
    const std::string text = serializeText(object);
    return Bytes(text.begin(), text.end());
}

} // namespace tarnix::JSONRPC
