#pragma once

#include <exception>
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

    // The response body, or nothing for a notification. Never throws.
    std::optional<Bytes> handle(const JSONRPC::Message& message);

private:
    nlohmann::json initialize(const JSONRPC::Message& message) const;
    nlohmann::json discover() const;
    nlohmann::json callTool(const JSONRPC::Message& message);

    Studio& studio_;
};

} // namespace tarnix
