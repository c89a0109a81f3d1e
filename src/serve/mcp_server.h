#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "serve/json_rpc.h"

namespace tarnix {

class Studio;

// Answers one JSON-RPC message as the Model Context Protocol expects:
// version negotiation, the server's description, the tool list and tool
// calls. Keeps nothing between requests; runs on the main thread.
// The text a failed tool answers its caller with: a bad argument's message
// and our own errors' descriptions as they are; for a library's failure (the
// database's, the file system's, the JSON reader's, a media or model
// library's) the one sentence userMessage gives, its own text logged for us.
std::string toolFailureText(std::string_view tool, std::exception_ptr error);

class MCPServer {
public:
    explicit MCPServer(Studio& studio) : studio_(studio) {}

    static constexpr std::string_view serverName = "tarnix";
    static constexpr std::string_view serverVersion = "0.1.0";
    static constexpr std::string_view defaultVersion = "2025-11-25";
    static const nlohmann::json& supportedVersions();
    static const std::string& instructions();

    // Takes the response body, or nothing for a notification.
    using Reply = std::function<void(std::optional<Bytes>)>;

    // Hands `reply` the answer to the message: before this returns, but for
    // a tool that finishes off the main thread, whose answer comes once it
    // has (and never when the studio closes first). Never throws but what
    // the reply throws.
    void handle(const JSONRPC::Message& message, const Reply& reply);

private:
    nlohmann::json initialize(const JSONRPC::Message& message) const;
    nlohmann::json discover() const;
    void callTool(const JSONRPC::Message& message, const Reply& reply);

    Studio& studio_;
};

} // namespace tarnix
