#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/base/main_queue.h"
#include "serve/http_listener.h"

namespace tarnix {

class Studio;

// Where a serving server is reached, and the token it asks for.
struct ServerAddress {
    std::uint16_t port = 0;
    std::string token; // 64 lower-case hexadecimal digits

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string url() const;
    // The same with "/mcp".
    std::string mcpURL() const;

    bool operator==(const ServerAddress&) const = default;
};

// The discovery file beside a studio database: "serve.json" in its folder.
std::filesystem::path discoveryFile(const std::filesystem::path& database);

// The application's local server: the studio's commands over loopback HTTP
// for panels and assistant programs. It checks origins and the bearer
// token, pairs panels with the user's approval, keeps "serve.json" (port
// and token, readable by the owner only) in the studio folder, and answers
// every request on the main thread through the main queue.
class TarnixServer {
public:
    // Asks the user whether the named panel may pair; called on the main
    // thread, answered there, now or later.
    using Approve = std::function<void(const std::string& panel, std::function<void(bool)> answer)>;

    // Not serving until start(). Port 0 lets the system choose. Without a
    // listener the server makes its own; a listener given here may outlive
    // the server and then answers 500 "gone".
    TarnixServer(Studio& studio, std::filesystem::path studioFolder, std::uint16_t port, MainQueue& mainQueue,
                 std::shared_ptr<HTTPListener> listener = nullptr);
    ~TarnixServer();
    TarnixServer(const TarnixServer&) = delete;
    TarnixServer& operator=(const TarnixServer&) = delete;

    // Keeps the token of a valid discovery file, else makes a new one;
    // starts listening and writes the discovery file. Throws the listener's
    // HTTPError::bind; a discovery file that cannot be written is skipped.
    ServerAddress start();
    // A new token and discovery file while serving; nothing otherwise. Old
    // tokens stop working at the next request.
    std::optional<ServerAddress> resetToken();
    // Stops accepting; the token and the discovery file stay.
    void stop();

    // Set while serving.
    std::optional<ServerAddress> address() const;
    std::filesystem::path discoveryPath() const;
    // Pairing is refused until the application sets this. `withdraw` is
    // called on the main thread when the panel asked about hangs up before
    // the user answers: the question is over, and the answer it still gets
    // is not heeded.
    void setApprove(Approve approve, std::function<void()> withdraw = nullptr);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tarnix
