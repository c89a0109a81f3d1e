#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnix::testing {

// Sets an environment variable, or unsets it for nothing, while the object
// lives; the value from before comes back after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* before = std::getenv(name)) saved_ = before;
        set(value);
    }
    ~ScopedVariable() { set(saved_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) const {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> saved_;
};

} // namespace tarnix::testing
