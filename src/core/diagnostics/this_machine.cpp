/*
 * Reads the system name, processor and hardware model from Linux's text files. The parsers take
 * text rather than paths and walk it line by line, while the callers do the reading and choose the
 * fallbacks.
 */
#include "core/diagnostics/this_machine.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "domain/base/text.h"

namespace tarnix {

namespace {

// Reading the stream to its end does not rely on the file's size, which /proc reports as 0.
std::optional<std::string> fileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return validUTF8(text.str());
}

// Quotes are removed only as a matching pair; the length check keeps a single quote mark from
// counting as both ends.
std::string unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

std::optional<std::string> systemName(std::string_view osRelease) {
    std::size_t start = 0;
    while (start < osRelease.size()) {
        const std::size_t end = std::min(osRelease.find('\n', start), osRelease.size());
        const std::string_view line = osRelease.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("PRETTY_NAME=")) continue;
        // 12 is the length of "PRETTY_NAME=". The quotes go before the split, or they would stay
        // on the first and last words.
        std::istringstream words(unquoted(trimmedWhitespace(line.substr(12))));
        std::string name;
        for (std::string word; words >> word;)
            if (word.find('/') == std::string::npos) name += (name.empty() ? "" : " ") + word;
        // A name made only of words with a slash comes out empty, and the search goes on with the
        // next line.
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

std::string operatingSystemVersion() {
    if (auto release = fileText("/etc/os-release"))
        if (std::optional<std::string> name = systemName(*release)) return *name;
    // The kernel's answer is used when the file is missing or names no system, and a failing
    // uname() gives the empty text.
    utsname system{};
    if (::uname(&system) != 0) return "";
    return std::string(system.sysname) + " " + system.release;
}

std::optional<std::string> cpuModelName(std::string_view cpuinfo) {
    std::size_t start = 0;
    while (start < cpuinfo.size()) {
        const std::size_t end = std::min(cpuinfo.find('\n', start), cpuinfo.size());
        const std::string_view line = cpuinfo.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("model name")) continue;
        const std::size_t colon = line.find(':');
        // A line without a colon is returned whole, and one with nothing behind the colon gives
        // its label, so a matching line does not yield an empty text.
        if (colon == std::string_view::npos) return std::string(trimmedWhitespace(line));
        const std::string_view value = trimmedWhitespace(line.substr(colon + 1));
        return std::string(value.empty() ? trimmedWhitespace(line.substr(0, colon)) : value);
    }
    return std::nullopt;
}

DiagnosticsHost thisMachine(std::string app, std::string build) {
    DiagnosticsHost host{std::move(app), std::move(build), "", ""};
    if (auto cpuinfo = fileText("/proc/cpuinfo")) host.chip = cpuModelName(*cpuinfo).value_or("");
    // The kernel ends this value with a newline, which the trimming removes.
    if (auto product = fileText("/sys/class/dmi/id/product_name")) host.model = trimmedWhitespace(*product);
    return host;
}

} // namespace tarnix
