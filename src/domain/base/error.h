#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnix {

// The base of every error Tarnix raises on purpose: what() is the one
// sentence the user is shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& sentence) : std::runtime_error(sentence) {}
};

// "There is no <kind> <id>.": the refusal of a command given an id that
// names no row, raised before anything is written.
inline Error noSuchRow(std::string_view kind, std::int64_t id) {
    return Error("There is no " + std::string(kind) + " " + std::to_string(id) + ".");
}

} // namespace tarnix
