/*
 * Converts between paths and file URLs one byte at a time. fileURL escapes each byte keptAsIs
 * refuses, among them '%', '?' and '#', so filePath gives an absolute path back unchanged.
 */
#include "domain/base/file_url.h"

#include <filesystem>

#include "domain/base/text.h"

namespace tarnix {

namespace {

bool keptAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// The characters a URL may hold as they are, besides escapes.
bool urlCharacter(unsigned char c) { return keptAsIs(c) || c == '%' || c == '?' || c == '#' || c == '[' || c == ']'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string fileURL(std::string_view path) {
    std::string absolute(path);
    if (absolute.empty() || absolute.front() != '/')
        absolute = std::filesystem::absolute(std::filesystem::path(absolute)).string();
    std::string url = "file://";
    // Taken as unsigned, so a byte above 0x7F prints as two hex digits: "é" in UTF-8 becomes
    // %C3%A9.
    for (unsigned char c : absolute) {
        if (keptAsIs(c))
            url += static_cast<char>(c);
        else
            url += format("%%%02X", c);
    }
    return url;
}

std::optional<std::string> filePath(std::string_view url) {
    constexpr std::string_view scheme = "file:";
    if (!url.starts_with(scheme)) return std::nullopt;
    for (unsigned char c : url)
        if (!urlCharacter(c)) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        rest.remove_prefix(std::min(rest.find('/'), rest.size()));
    }
    // Cut before the escapes are decoded, so that %3F stays in the path as a '?' instead of ending
    // it.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // An escape needs two characters after the '%'; a text ending in "%4" is refused here,
        // before rest is read past its end.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexDigit(rest[i + 1]), low = hexDigit(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (path.empty()) return std::nullopt;
    return path;
}

} // namespace tarnix
