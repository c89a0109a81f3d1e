#include "domain/base/file_url.h"

#include <filesystem>

#include "domain/base/text.h"

namespace tarnix {

namespace {

bool keptAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string fileURL(std::string_view path) {
    std::string absolute(path);
    if (absolute.empty() || absolute.front() != '/')
        absolute = std::filesystem::absolute(std::filesystem::path(absolute)).string();
    std::string url = "file://";
    for (unsigned char c : absolute) {
        if (keptAsIs(c))
            url += static_cast<char>(c);
        else
            url += format("%%%02X", c);
    }
    return url;
}

} // namespace tarnix
