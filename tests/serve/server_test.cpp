#include <gtest/gtest.h>

#include "serve_fixture.h"

namespace tarnix::testing {
namespace {

TEST(TarnixServer, AnswersHealthWithoutAToken) {
    ServerFixture fixture;
    auto answer = fixture.call("GET", "/health");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"name":"tarnix","ok":true})");
}

} // namespace
} // namespace tarnix::testing
