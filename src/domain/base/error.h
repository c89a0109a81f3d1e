#pragma once

#include <stdexcept>
#include <string>

namespace tarnix {

// The base of every error Tarnix raises on purpose: what() is the one
// sentence the user is shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& sentence) : std::runtime_error(sentence) {}
};

} // namespace tarnix
