#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/launch_fixture.h"
#include "serve/serve_fixture.h"

extern char** environ;

namespace tarnix::testing {

inline std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Asks again until the answer is yes, for a minute at most unless told.
template <typename Check>
inline bool eventually(Check check, std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The built application, run as the user runs it with no display, its log
// in a file, with these arguments after the program's name.
class RunningApp {
public:
    // The test's own environment, which holds the home's XDG folders, with
    // the home and no display; or, bare, only the home, its runtime folder
    // and the variables given.
    explicit RunningApp(const LaunchHome& home, std::vector<std::string> arguments = {},
                        std::optional<std::vector<std::string>> bare = std::nullopt)
        : log_(home.home / "tarnix.log") {
        std::vector<std::string> variables{"HOME=" + home.home.path().string()};
        if (bare) {
            variables.push_back("XDG_RUNTIME_DIR=" + (home.home / "runtime").string());
            variables.insert(variables.end(), bare->begin(), bare->end());
        } else {
            variables.emplace_back("QT_QPA_PLATFORM=offscreen");
            for (char** variable = environ; *variable != nullptr; ++variable) {
                const std::string entry = *variable;
                if (!entry.starts_with("HOME=") && !entry.starts_with("QT_QPA_PLATFORM=")) variables.push_back(entry);
            }
        }
        std::vector<char*> environment;
        for (std::string& entry : variables) environment.push_back(entry.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        arguments.insert(arguments.begin(), TARNIX_APP);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        spawned_ = posix_spawn(&pid_, TARNIX_APP, &files, nullptr, argv.data(), environment.data()) == 0;
        posix_spawn_file_actions_destroy(&files);
    }
    ~RunningApp() {
        terminate();
        if (!spawned_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // The copy the ended one started in its place, once this process has
    // adopted it (adoptOrphans): found by the arguments that make it wait
    // for that one. It writes to the log of the one it replaced.
    static std::unique_ptr<RunningApp> relaunchOf(pid_t previous, std::filesystem::path log) {
        const std::string waiting = std::string("-TarnixAfterPID") + '\0' + std::to_string(previous) + '\0';
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (contents(entry.path() / "cmdline").find(waiting) == std::string::npos) continue;
            const pid_t adopted = std::stoi(name);
            if (::waitpid(adopted, nullptr, WNOHANG) != 0) continue; // not this process's child
            return std::unique_ptr<RunningApp>(new RunningApp(adopted, std::move(log)));
        }
        return nullptr;
    }

    pid_t pid() const { return pid_; }

    // Waits for it to end by itself, a minute at most unless told; its exit
    // code, none when it ended by a signal or runs on.
    std::optional<int> ended(std::chrono::steady_clock::duration within = std::chrono::seconds(60)) {
        if (!spawned_) return std::nullopt;
        int status = 0;
        if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, within)) return std::nullopt;
        spawned_ = false;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

    // Asks it to end as the system asks, and waits for it.
    std::optional<int> terminate(std::chrono::steady_clock::duration within = std::chrono::seconds(60)) {
        if (!spawned_) return std::nullopt;
        ::kill(pid_, SIGTERM);
        return ended(within);
    }

    // Waits for a log line holding the text; false after a minute without.
    bool logged(const std::string& text) const {
        return eventually([&] { return contents(log_).find(text) != std::string::npos; });
    }
    // The log so far.
    std::string log() const { return contents(log_); }

private:
    RunningApp(pid_t adopted, std::filesystem::path log) : log_(std::move(log)), pid_(adopted), spawned_(true) {}

    std::filesystem::path log_;
    pid_t pid_ = 0;
    bool spawned_ = false;
};

// What a studio's serve.json tells programs that want to reach it.
inline nlohmann::json discovery(const std::filesystem::path& database) {
    return nlohmann::json::parse(contents(database.parent_path() / "serve.json"));
}

// The port a started copy says it serves on, once it says so.
inline std::optional<std::uint16_t> servedPort(const RunningApp& app) {
    static const std::regex serving("serving the command layer on http://127\\.0\\.0\\.1:([0-9]+)\n");
    std::string log;
    std::smatch found;
    if (!eventually([&] {
            log = app.log();
            return std::regex_search(log, found, serving);
        }))
        return std::nullopt;
    return static_cast<std::uint16_t>(std::stoi(found[1].str()));
}

// One tools/call over MCP with the studio's token; the tool's answer.
inline nlohmann::json callTool(std::uint16_t port, const std::filesystem::path& database, const std::string& name,
                               const nlohmann::json& arguments) {
    const std::map<std::string, std::string> bearer{
        {"authorization", "Bearer " + discovery(database)["token"].get<std::string>()}};
    const nlohmann::json request{{"jsonrpc", "2.0"},
                                 {"id", 1},
                                 {"method", "tools/call"},
                                 {"params", {{"name", name}, {"arguments", arguments}}}};
    const Answer answer = roundTrip(port, requestText("POST", "/mcp", request.dump(), bearer));
    if (answer.status != 200) return nullptr;
    return answer.json()["result"]["structuredContent"];
}

// Makes this process the one the system hands its descendants to when their
// parent ends, as a relaunched copy's parent does, so that it can wait for
// them as for its own children.
inline void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

} // namespace tarnix::testing
