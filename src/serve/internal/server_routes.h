#pragma once

#include "core/studio/studio.h"
#include "serve/http_message.h"

namespace tarnix {

// Answers a request the server has authorised: "/mcp", "/call/<tool>",
// "/tools", "/thumb" and "/audio". Runs on the main thread.
HTTPResponse route(const HTTPRequest& request, Studio& studio);

// An answer whose body is the object written the server's one JSON way.
HTTPResponse jsonAnswer(const nlohmann::json& object, int status = 200);

} // namespace tarnix
