#pragma once

#include <cstdint>
#include <optional>

namespace tarnix {

// The program from its start to its end, with main's arguments; answers
// the exit code. The program itself serves its studio on
// ServerHosting::port: only the tests' copy of it names another.
int applicationMain(int argc, char** argv, std::optional<std::uint16_t> serverPort = std::nullopt);

} // namespace tarnix
