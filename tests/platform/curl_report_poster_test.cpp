/*
 * Tests posting reports over HTTP against a small service on this computer: what is sent, which
 * answers come back, which addresses are refused and how a post is stopped. An HTTP status, even
 * 500, is returned as an answer, while a refused address, a failed connection or a stop throws
 * PostError.
 */
#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "platform/curl_report_poster.h"
#include "support/loopback_service.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

TEST(CurlReportPoster, PostsJSONAndReturnsTheAnswer) {
    testing::LoopbackService service;
    const CurlReportPoster poster;
    for (int status : {204, 304, 500}) {
        service.answer(status);
        EXPECT_EQ(poster.post(service.url() + "/api/usage", "{}", "", 1min, {}).status, status);
    }
    service.answer(201, R"({"reference":"R-1"})");
    const PostAnswer answer = poster.post(service.url() + "/api/crash", R"({"a":1})", "Tarnix/1.4", 1min, {});
    EXPECT_EQ(answer, (PostAnswer{201, R"({"reference":"R-1"})"}));
    const auto sent = service.requests().back();
    EXPECT_TRUE(sent.head.starts_with("POST /api/crash HTTP/1.1")) << sent.head;
    EXPECT_NE(sent.head.find("Content-Type: application/json"), std::string::npos);
    EXPECT_NE(sent.head.find("User-Agent: Tarnix/1.4"), std::string::npos);
    EXPECT_EQ(sent.body, R"({"a":1})");
}

TEST(CurlReportPoster, RefusesAddressesOffThisComputerWithoutHttps) {
    const CurlReportPoster poster;
    for (const char* url : {"http://example.com/api", "http://127.0.0.10/api", "ftp://127.0.0.1/", "file:///etc/passwd",
                            "http://127.0.0.1.example.com/"})
        EXPECT_THROW(poster.post(url, "{}", "", 1s, {}), PostError) << url;
    EXPECT_TRUE(reportAddressTaken("https://reports.example.com"));
    EXPECT_TRUE(reportAddressTaken("http://127.0.0.1:8080"));
}

TEST(CurlReportPoster, NoServiceIsATransportError) {
    std::string closed;
    {
        // The service is destroyed at the end of this block, which leaves an address with nothing
        // listening.
        testing::LoopbackService gone;
        closed = gone.url();
    }
    EXPECT_THROW(CurlReportPoster().post(closed + "/api/usage", "{}", "", 2s, {}), PostError);
}

TEST(CurlReportPoster, AStopEndsAPostWaitingForItsAnswer) {
    testing::LoopbackService service;
    service.answerNothing();
    std::stop_source stop;
    // The stop waits until the request has arrived, so that it meets a post already waiting for
    // its answer. The thread's own token, done, ends the loop when the thread is destroyed, so a
    // post that fails before reaching the service does not leave the test hanging on the join.
    std::jthread stopping([&](std::stop_token done) {
        while (service.requests().empty() && !done.stop_requested()) std::this_thread::sleep_for(5ms);
        stop.request_stop();
    });
    try {
        CurlReportPoster().post(service.url() + "/api/usage", "{}", "", 60s, stop.get_token());
        ADD_FAILURE() << "answered";
    } catch (const PostError& error) {
        EXPECT_STREQ(error.what(), "The report was stopped before it was answered.");
    }
}

} // namespace
} // namespace tarnix
