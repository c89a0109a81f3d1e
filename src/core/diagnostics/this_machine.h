#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/reports/diagnostics_report.h"

namespace tarnix {

// The platform word of every report.
inline constexpr std::string_view platformName = "linux";

// The system's name and version from /etc/os-release ("Debian 12
// (bookworm)"), else the kernel's name and release.
std::string operatingSystemVersion();

// The pretty name of os-release text without the words that hold a slash:
// the reports take any such word for a path and redact it, which made
// "Debian GNU/Linux 12 (bookworm)" read "Debian GNU<path> 12 (bookworm)".
// None when the text names no system.
std::optional<std::string> systemName(std::string_view osRelease);

// The application's version and build with this computer's processor name
// and hardware model; what cannot be read is the empty text.
DiagnosticsHost thisMachine(std::string app, std::string build);

// The value of the first "model name" line of /proc/cpuinfo text, trimmed.
std::optional<std::string> cpuModelName(std::string_view cpuinfo);

} // namespace tarnix
