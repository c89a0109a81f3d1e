#include "media/report_poster.h"

namespace tarnix {

bool reportAddressTaken(const std::string& url) {
    if (url.starts_with("https://")) return url.size() > 8;
    constexpr std::string_view loopback = "http://127.0.0.1";
    if (!url.starts_with(loopback)) return false;
    // Not a host that merely begins with these digits (127.0.0.10, or a
    // name such as 127.0.0.1.example.com).
    return url.size() == loopback.size() || url[loopback.size()] == ':' || url[loopback.size()] == '/';
}

} // namespace tarnix
