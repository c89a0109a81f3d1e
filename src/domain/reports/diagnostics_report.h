#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/reports/footage.h"

namespace tarnix {

// What the application says about itself and this computer, made once at
// launch.
struct DiagnosticsHost {
    std::string app;
    std::string build;
    std::string chip;
    std::string model;

    bool operator==(const DiagnosticsHost&) const = default;
};

// One line of the application's log as the report reads it.
struct DiagnosticsLogEntry {
    Date at;
    std::string category;
    std::string message;

    bool operator==(const DiagnosticsLogEntry&) const = default;
};

// One snapshot of a studio's health for support: every text in it is
// already redacted by whoever made it.
struct DiagnosticsReport {
    struct Machine {
        std::string chip;
        std::string model;
        std::int64_t cores = 0;
        std::int64_t memoryBytes = 0;
        std::optional<std::int64_t> freeDiskBytes;

        bool operator==(const Machine&) const = default;
    };
    struct FailureGroup {
        std::vector<std::string> stages;
        std::string reason;
        std::vector<std::string> codes;
        std::int64_t clips = 0;

        bool operator==(const FailureGroup&) const = default;
    };
    struct Latency {
        std::string action;
        std::int64_t count = 0;
        double medianMs = 0;
        double p90Ms = 0;

        bool operator==(const Latency&) const = default;
    };
    struct Throughput {
        std::int64_t clips = 0;
        double footageSeconds = 0;
        std::optional<double> medianRealtime;
        std::optional<std::int64_t> lanes;

        bool operator==(const Throughput&) const = default;
    };
    struct ProxyCoverage {
        std::int64_t clips = 0;
        std::int64_t covered = 0;

        bool operator==(const ProxyCoverage&) const = default;
    };
    struct Settings {
        bool faces = false;
        std::vector<std::string> packs;
        std::int64_t projectsWithOwnPacks = 0;
        std::int64_t ownLabels = 0;
        std::int64_t rules = 0;
        std::int64_t people = 0;
        std::string speechLanguage = "auto";
        std::int64_t projectsWithOwnLanguage = 0;
        bool usage = false;
        bool crashes = false;
        bool noticeShown = false;
        std::optional<bool> stacksOnIndex; // none: never asked
        bool prepNotice = false;
        bool audioInputChosen = false;

        bool operator==(const Settings&) const = default;
    };

    // Days of command timings in `latency`.
    static constexpr std::int64_t window = 30;
    // Newest clip indexings measured in `indexing`.
    static constexpr std::int64_t throughputRows = 100;
    // Newest log entries kept in `log`.
    static constexpr std::size_t logLines = 200;
    // Most characters of the user's message sent with the report.
    static constexpr std::size_t messageLimit = 4000;
    static constexpr std::array<std::string_view, 5> stageOrder{"visual", "audio", "faces", "speakers", "sync"};

    std::int64_t v = 1;
    std::string made; // ISO 8601, UTC
    std::string app;
    std::string build;
    std::string platform;
    std::string os;
    Machine machine;
    std::string install;
    std::int64_t schema = 0;
    Footage footage;
    std::map<std::string, std::map<std::string, std::int64_t>> stages;
    std::vector<FailureGroup> failures;
    std::vector<Latency> latency;
    Throughput indexing;
    ProxyCoverage proxy;
    Settings settings;
    std::vector<std::string> log;

    // Snake-case keys, sorted, "/" unescaped, absent optionals left out;
    // throws EncodingError for a number that is not finite.
    std::string json(bool pretty) const;
    // What the diagnostics window shows and the send posts as "text".
    std::string text() const;

    // Nearest-rank median and 90th percentile, each to one decimal; none
    // for no values.
    static std::optional<std::pair<double, double>> percentiles(std::vector<double> milliseconds);
    // The distinct error codes of a text, first seen first.
    static std::vector<std::string> codes(std::string_view text);

    bool operator==(const DiagnosticsReport&) const = default;
};

} // namespace tarnix
