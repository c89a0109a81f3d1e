#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "serve/http_message.h"

namespace tarnix {

// JSON-RPC 2.0 as the MCP endpoint speaks it: one request a body, and the
// one way every JSON body of the server is written.
namespace JSONRPC {

inline constexpr std::int64_t parseError = -32700;
inline constexpr std::int64_t invalidRequest = -32600;
inline constexpr std::int64_t methodNotFound = -32601;
inline constexpr std::int64_t invalidParams = -32602;
inline constexpr std::int64_t internalError = -32603;
inline constexpr std::int64_t unsupportedVersion = -32022;

// A refusal of the endpoint or of a tool's arguments; what() is its message.
class Failure : public Error {
public:
    Failure(std::int64_t code, const std::string& message, std::optional<nlohmann::json> data = std::nullopt)
        : Error(message), code(code), data(std::move(data)) {}

    std::int64_t code;
    std::optional<nlohmann::json> data; // an object when present
};

struct Message {
    std::string method;
    // Absent for a notification; a JSON null id is present.
    std::optional<nlohmann::json> id;
    nlohmann::json raw; // the whole request object

    // The "params" object; an empty object when it is anything else. A
    // view, not a copy: params can be as large as the request.
    const nlohmann::json& params() const;
    // From params' "_meta" first, then params' "protocolVersion".
    std::optional<std::string> protocolVersion() const;
    bool isNotification() const { return !id.has_value(); }
};

// Throws Failure (-32700 for anything but a JSON object or for one nested too
// deep, -32600 without a string method).
Message parse(std::string_view body);

Bytes encodeResult(const nlohmann::json& result, const std::optional<nlohmann::json>& id);
Bytes encodeError(std::int64_t code, std::string_view message, const std::optional<nlohmann::json>& data,
                  const std::optional<nlohmann::json>& id);
// Compact, keys sorted at every depth, "/" unescaped; a value JSON cannot
// express gives the fixed internal-error body instead.
Bytes serialize(const nlohmann::json& object);
std::string serializeText(const nlohmann::json& object);

} // namespace JSONRPC

} // namespace tarnix
