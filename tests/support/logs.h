#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "domain/base/log.h"

namespace tarnix::testing {

// Keeps the log lines in memory only, for tests that look at them.
inline void quietLogs() {
    LogSettings settings;
    settings.toStderr = false;
    settings.toSyslog = false;
    configureLogging(settings);
}

inline bool logged(const std::string& message) {
    const std::vector<LogLine> lines = recentLogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& line) { return line.message == message; });
}

inline bool loggedStartingWith(const std::string& prefix) {
    const std::vector<LogLine> lines = recentLogLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& line) { return line.message.starts_with(prefix); });
}

// The messages logged under a category, oldest first.
inline std::vector<std::string> loggedIn(const std::string& category) {
    std::vector<std::string> messages;
    for (const LogLine& line : recentLogLines())
        if (line.category == category) messages.push_back(line.message);
    return messages;
}

} // namespace tarnix::testing
