#pragma once

#include <string>

namespace tarnix::testing {

// Makes a locale the ICU default for as long as the object lives, so that
// texts written in the current locale's formats read the same on every
// machine.
class DefaultLocale {
public:
    explicit DefaultLocale(const char* name);
    ~DefaultLocale();
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    std::string saved_;
};

} // namespace tarnix::testing
