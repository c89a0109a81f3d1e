/*
 * Sends log lines to stderr, syslog and an in-memory ring, all under the one mutex of a LogState
 * that every Logger shares. A Logger carries just its two names; the settings are looked up for
 * each line, so configureLogging also reaches loggers made earlier. recentLogLines copies the ring
 * under the same lock.
 */
#include "domain/base/log.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <syslog.h>
#include <utility>

namespace tarnix {

std::string_view toText(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "notice";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    return "info";
}

namespace {

// Read once, as the shared state is built. Settings given to configureLogging replace the result
// whole, the environment's threshold included.
LogSettings defaultSettings() {
    LogSettings settings;
    if (const char* level = std::getenv("TARNIX_LOG_LEVEL"); level != nullptr && std::string_view(level) == "debug")
        settings.stderrThreshold = LogLevel::debug;
    return settings;
}

struct LogState {
    std::mutex mutex;
    LogSettings settings = defaultSettings();
    std::deque<LogLine> ring;
    bool syslogOpen = false;
};

LogState& state() {
    // Built on first use, and by one thread only, so that loggers can be used while other globals
    // are still being initialised.
    static LogState shared;
    return shared;
}

int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::notice:
        return LOG_NOTICE;
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::fault:
        return LOG_CRIT;
    }
    return LOG_INFO;
}

} // namespace

Logger::Logger(std::string category, std::string subsystem)
    : category_(std::move(category)), subsystem_(std::move(subsystem)) {}

void Logger::log(LogLevel level, std::string_view message) const {
    LogState& shared = state();
    std::lock_guard lock(shared.mutex);
    const LogSettings& settings = shared.settings;
    if (settings.toStderr && level >= settings.stderrThreshold) {
        std::fprintf(stderr, "%s [%s] %s: %.*s\n", subsystem_.c_str(), category_.c_str(),
                     std::string(toText(level)).c_str(), static_cast<int>(message.size()), message.data());
    }
    // Debug lines go to stderr at most, whatever the settings.
    if (level == LogLevel::debug) return;
    if (settings.toSyslog) {
        if (!shared.syslogOpen) {
            // openlog may keep the pointer it is given, so the name has to outlive the call, as a
            // literal does.
            openlog("tarnix", LOG_PID, LOG_USER);
            shared.syslogOpen = true;
        }
        // The message is an argument and not the format, so a '%' in it is printed as it stands.
        syslog(syslogPriority(level), "[%s] %.*s", category_.c_str(), static_cast<int>(message.size()), message.data());
    }
    // Without this return a capacity of 0 would keep the loop below popping from an empty ring.
    if (settings.ringCapacity == 0) return;
    while (shared.ring.size() >= settings.ringCapacity) shared.ring.pop_front();
    shared.ring.push_back(LogLine{Date::now(), level, subsystem_, category_, std::string(message)});
}

void configureLogging(const LogSettings& settings) {
    LogState& shared = state();
    std::lock_guard lock(shared.mutex);
    // A smaller capacity takes effect at once, dropping the oldest lines first.
    shared.settings = settings;
    while (shared.ring.size() > settings.ringCapacity) shared.ring.pop_front();
}

std::vector<LogLine> recentLogLines() {
    LogState& shared = state();
    std::lock_guard lock(shared.mutex);
    return {shared.ring.begin(), shared.ring.end()};
}

} // namespace tarnix
