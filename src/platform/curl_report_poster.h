#pragma once

#include "media/report_poster.h"

namespace tarnix {

// Report posts through libcurl, limited to https and to http on
// 127.0.0.1, with no redirects, proxies from the environment or cookies.
// A stop ends a post within about a second: curl looks at it between its
// waits on the connection.
class CurlReportPoster : public ReportPoster {
public:
    CurlReportPoster();
    PostAnswer post(const std::string& url, const std::string& json, const std::string& userAgent,
                    std::chrono::milliseconds timeout, std::stop_token stop) const override;
};

} // namespace tarnix
