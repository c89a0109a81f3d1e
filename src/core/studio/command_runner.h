#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnix {

class Studio;

// The most of a run's detail that its log line and timing row keep: a
// search's detail is the whole query text, which would otherwise fill the
// studio and the log with every search.
inline constexpr std::size_t commandDetailBytes = 256;

// The detail cut to at most commandDetailBytes bytes at a character
// boundary, with "…" in place of what was cut.
std::string commandDetailExcerpt(std::string_view detail);

// Closes one run of runCommand: logs "<name> <ms>ms <detail>" at notice
// level and posts the timing row to the main queue, both with the detail's
// excerpt. Never throws.
void finishCommand(Studio& studio, std::chrono::steady_clock::time_point start, std::string_view name,
                   const std::optional<std::string>& detail) noexcept;

// Runs a command's body on the main thread and returns what it returns or
// throws what it throws, unchanged. Either way the run is logged with its
// duration and gets a row in the timing table, written after the command
// has returned (the command never waits for it). The name is the command's
// snake-case name (the local server's tool name where there is one) or a
// step name such as "load_model"; it is recorded data, so callers pass a
// literal. Runs nest: each has its own line and row, the inner one first.
// There is no profiler interval: this system has no signposts.
template <class Body>
decltype(auto) runCommand(Studio& studio, std::string_view name, const std::optional<std::string>& detail,
                          Body&& body) {
    struct Finish {
        Studio& studio;
        std::string_view name;
        const std::optional<std::string>& detail;
        // The monotonic clock, so that a change of the wall clock does not
        // distort a duration.
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        ~Finish() { finishCommand(studio, start, name, detail); }
    } finish{studio, name, detail};
    return std::forward<Body>(body)();
}

} // namespace tarnix
