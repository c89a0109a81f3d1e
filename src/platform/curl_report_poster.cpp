/*
 * Sends one JSON body as a blocking HTTP POST through libcurl and returns the status code with the
 * answer's body. Each post builds its own handle and header list, so posts share only the global
 * set-up done by the constructor. While the transfer runs, curl calls back into two free
 * functions, one gathering the answer and one watching the stop token. A failed transfer throws
 * PostError, but an HTTP error status is returned like a success.
 */
#include "platform/curl_report_poster.h"

#include <memory>

#include <curl/curl.h>

namespace tarnix {

namespace {

// curl may call this several times for one answer, and a return value other than the byte count
// given makes it fail the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

int stopRequested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

struct Handle {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct Headers {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

CurlReportPoster::CurlReportPoster() {
    // Not thread-safe, so done once before any post.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

PostAnswer CurlReportPoster::post(const std::string& url, const std::string& json, const std::string& userAgent,
                                  std::chrono::milliseconds timeout, std::stop_token stop) const {
    if (!reportAddressTaken(url)) throw PostError("The report address must be an https address.");
    const std::unique_ptr<CURL, Handle> curl(curl_easy_init());
    if (!curl) throw PostError("The report couldn't be sent.");
    std::unique_ptr<curl_slist, Headers> headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    // curl adds "Expect: 100-continue" to larger bodies, which costs a
    // second round trip for nothing.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    std::string answer;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so json must outlive the transfer; the explicit size below lets
    // a body hold zero bytes.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, json.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (!userAgent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Signals would break a multi-threaded program's time-outs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    // curl leaves progress calls off by default, and without this line stopRequested would never
    // run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stopRequested);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_ABORTED_BY_CALLBACK) throw PostError("The report was stopped before it was answered.");
    if (result != CURLE_OK)
        throw PostError("The report couldn't be sent: " + std::string(curl_easy_strerror(result)) + ".");
    // Stays 0 if no response code was received.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return {static_cast<int>(status), std::move(answer)};
}

} // namespace tarnix
