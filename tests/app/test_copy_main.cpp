#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/entry/application_main.h"

// The program as the tests start it: the same from start to end, but
// serving on the port TARNIX_TEST_PORT names, or on one the system chooses,
// so that it never takes the user's copy's port or another test's. A copy
// it relaunches inherits the variable, and with it the port.
int main(int argc, char** argv) {
    std::uint16_t port = 0;
    if (const char* named = std::getenv("TARNIX_TEST_PORT")) {
        const std::string_view text(named);
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (failure != std::errc() || end != text.data() + text.size()) {
            std::fprintf(stderr, "TARNIX_TEST_PORT is not a port: %s\n", named);
            return 2;
        }
    }
    return tarnix::applicationMain(argc, argv, port);
}
