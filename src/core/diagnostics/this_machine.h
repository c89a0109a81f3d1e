#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/reports/diagnostics_report.h"

namespace tarnix {

// The platform word of every report.
inline constexpr std::string_view platformName = "linux";

// The system's name and version from /etc/os-release ("Debian GNU/Linux
// 12 (bookworm)"), else the kernel's name and release.
std::string operatingSystemVersion();

// The application's version and build with this computer's processor name
// and hardware model; what cannot be read is the empty text.
DiagnosticsHost thisMachine(std::string app, std::string build);

// The value of the first "model name" line of /proc/cpuinfo text, trimmed.
std::optional<std::string> cpuModelName(std::string_view cpuinfo);

} // namespace tarnix
