#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/base/date.h"

namespace tarnix {

enum class LogLevel { debug, info, notice, error, fault };

std::string_view toText(LogLevel level);

// One line of the log as kept in the in-process ring.
struct LogLine {
    Date time;
    LogLevel level = LogLevel::info;
    std::string subsystem;
    std::string category;
    std::string message;
};

// A logger for one subsystem and category ("com.tarnix", "store"). Lines go
// to stderr and syslog and into a ring of recent lines that the diagnostics
// report reads. Tokens and the user's own text never belong in a line at
// info level or above.
class Logger {
public:
    explicit Logger(std::string category, std::string subsystem = "com.tarnix");

    void debug(std::string_view message) const { log(LogLevel::debug, message); }
    void info(std::string_view message) const { log(LogLevel::info, message); }
    void notice(std::string_view message) const { log(LogLevel::notice, message); }
    void error(std::string_view message) const { log(LogLevel::error, message); }
    void fault(std::string_view message) const { log(LogLevel::fault, message); }
    void log(LogLevel level, std::string_view message) const;

    const std::string& category() const { return category_; }
    const std::string& subsystem() const { return subsystem_; }

private:
    std::string category_;
    std::string subsystem_;
};

struct LogSettings {
    bool toStderr = true;
    bool toSyslog = true;
    LogLevel stderrThreshold = LogLevel::info; // lines below it skip stderr
    std::size_t ringCapacity = 2000;
};

// Replaces the process-wide sinks; TARNIX_LOG_LEVEL=debug lowers the stderr
// threshold of the defaults.
void configureLogging(const LogSettings& settings);

// The most recent lines at info level and above, oldest first.
std::vector<LogLine> recentLogLines();

} // namespace tarnix
