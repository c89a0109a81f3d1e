/*
 * Starts a browser as a child process and exchanges JSON messages with it over two pipes, each
 * message ended by a zero byte. Check running(), then call attach(), which finds the page and
 * stores the session that command() adds to later messages. command() numbers its message and
 * reads until that number comes back, queuing the events it meets; event() searches that queue
 * before it reads on. Both go through read(), whose buffer carries incomplete messages from one
 * call to the next. Nothing is locked, so keep one object to one thread.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/patience.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program, and it must stand outside the namespace to name
// the C library's variable.
extern char** environ;

namespace tarnix::testing {

// Debian's chromium, headless, driven over its DevTools pipe (commands on
// its descriptor 3, answers and events on 4): the panel page alone, with a
// binding standing in for the editor's handler.
class HeadlessChromium {
public:
    HeadlessChromium() {
        int commands[2];
        int answers[2];
        // Leaves spawned_ false, so running() reports the failure.
        if (::pipe(commands) != 0 || ::pipe(answers) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // These actions run in the child only, between the fork and the start of the browser; the
        // parent's own descriptors stay as they are.
        posix_spawn_file_actions_adddup2(&files, commands[0], 3);
        posix_spawn_file_actions_adddup2(&files, answers[1], 4);
        const int quiet = ::open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&files, quiet, 1);
        posix_spawn_file_actions_adddup2(&files, quiet, 2);
        const std::string profile = "--user-data-dir=" + profile_.path().string();
        std::vector<std::string> arguments{"/usr/bin/chromium", "--headless=new",          "--no-sandbox",
                                           "--disable-gpu",     "--disable-dev-shm-usage", "--no-first-run",
                                           "--hide-scrollbars", "--remote-debugging-pipe", profile,
                                           "about:blank"};
        // posix_spawn takes an array of writable pointers ended by a null. They point into
        // arguments, which must not change until the call is over.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        spawned_ = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&files);
        ::close(quiet);
        ::close(commands[0]);
        ::close(answers[1]);
        // The parent writes commands and reads answers. It has closed its copies of the child's
        // ends, so a browser that dies shows up as end of file in read() instead of as silence.
        to_ = commands[1];
        from_ = answers[0];
    }
    ~HeadlessChromium() {
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
        // With no child, pid_ is still 0, and kill(0, SIGKILL) would hit the test's own process
        // group. After a kill, waitpid reaps the child before profile_ removes the directory it
        // was using.
        if (!spawned_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptors and kill the same process a second time.
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Says that the browser was started, not that it is still alive.
    bool running() const { return spawned_; }

    // Attaches to the first page; the session every later command goes to.
    bool attach() {
        const auto targets = command("Target.getTargets", {}, false);
        if (!targets || !targets->contains("targetInfos")) return false;
        for (const auto& target : (*targets)["targetInfos"])
            if (target["type"] == "page") {
                // With flatten set, the page's messages share this one pipe and are told apart by
                // their sessionId.
                const auto attached =
                    command("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
                if (!attached || !attached->contains("sessionId")) return false;
                session_ = (*attached)["sessionId"].get<std::string>();
                return true;
            }
        return false;
    }

    // Sends a command and waits (20 s at most) for its answer, keeping the
    // events that come meanwhile; none on failure.
    std::optional<nlohmann::json> command(const std::string& method, const nlohmann::json& params = {},
                                          bool inSession = true) {
        const int id = ++lastId_;
        // The default params is a JSON null, which is replaced here because the protocol expects
        // an object.
        nlohmann::json message{
            {"id", id}, {"method", method}, {"params", params.is_null() ? nlohmann::json::object() : params}};
        if (inSession && !session_.empty()) message["sessionId"] = session_;
        std::string bytes = message.dump();
        // dump() writes a zero character inside a string as an escape, so this byte can only mean
        // the end of the message.
        bytes.push_back('\0');
        // A pipe may take only part of a long message, so writing goes on from where it stopped.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t wrote = ::write(to_, bytes.data() + sent, bytes.size() - sent);
            if (wrote <= 0) return std::nullopt;
            sent += static_cast<std::size_t>(wrote);
        }
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            auto next = read(deadline);
            if (!next) return std::nullopt;
            // An answer with another number is dropped. If command 5 ran out of time, its late
            // answer is passed over while command 6 waits for its own.
            if (next->contains("id") && (*next)["id"] == id) {
                if (next->contains("error")) return std::nullopt;
                return next->value("result", nlohmann::json::object());
            }
            if (next->contains("method")) events_.push_back(std::move(*next));
        }
        return std::nullopt;
    }

    // The value of a script in the page (promises awaited).
    nlohmann::json evaluate(const std::string& script) {
        const auto answer =
            command("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}});
        // Null stands for a failed command as well as for a script without a value, such as one
        // that ends in undefined.
        if (!answer || !answer->contains("result")) return nullptr;
        return (*answer)["result"].value("value", nlohmann::json());
    }

    // The next event of the method, waiting for it as long as given.
    std::optional<nlohmann::json> event(const std::string& method, std::chrono::milliseconds longest) {
        const auto deadline = std::chrono::steady_clock::now() + longest;
        while (true) {
            // Takes the oldest match and leaves other events in place for later calls. Looking
            // here before the deadline is checked lets a wait of zero still find what has already
            // come.
            for (auto at = events_.begin(); at != events_.end(); ++at)
                if ((*at)["method"] == method) {
                    nlohmann::json found = std::move(*at);
                    events_.erase(at);
                    return found;
                }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            auto next = read(deadline);
            if (!next) return std::nullopt;
            if (next->contains("method")) events_.push_back(std::move(*next));
        }
    }

private:
    std::optional<nlohmann::json> read(std::chrono::steady_clock::time_point deadline) {
        while (true) {
            // One read can bring several messages, so the buffer is searched before polling; poll
            // would not wake for bytes already taken from the pipe.
            if (auto end = buffer_.find('\0'); end != std::string::npos) {
                // Parsing without exceptions turns bad text into a discarded value. It contains no
                // keys, so the callers skip it and read on.
                auto message = nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
                buffer_.erase(0, end + 1);
                return message;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Also keeps a negative number from poll, which would take it as waiting without end.
            // Less than a millisecond left rounds down to 0 and counts as over.
            if (left.count() <= 0) return std::nullopt;
            pollfd waiting{from_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[65536];
            const ssize_t got = ::read(from_, chunk, sizeof chunk);
            // Zero means the browser has closed its end; like an error, it ends the wait at once.
            if (got <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    TempDir profile_;
    pid_t pid_ = 0;
    bool spawned_ = false;
    int to_ = -1;
    int from_ = -1;
    int lastId_ = 0;
    // Empty until attach() succeeds, and command() then leaves the sessionId out.
    std::string session_;
    std::string buffer_;
    std::deque<nlohmann::json> events_;
};

} // namespace tarnix::testing
