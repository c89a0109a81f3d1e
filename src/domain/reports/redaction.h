#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// Takes the user's folders, file names, quoted words and the names typed
// into the studio out of a text that leaves the computer in a report. The
// rules are ICU regular expressions applied in a fixed order; each known
// string (a name the user typed) gets a pattern of its own, compiled once
// when the value is made.
class Redaction {
public:
    // Known strings shorter than this many characters are dropped.
    static constexpr std::size_t shortest = 2;
    // A longer redacted text is cut to this many characters and gets "…".
    static constexpr std::size_t longest = 300;

    // Trims the candidates, drops short ones and repeats that differ only in
    // case, and orders them longest first (stably), so that a full name goes
    // before a shorter name inside it.
    explicit Redaction(const std::vector<std::string>& known = {});

    const std::vector<std::string>& known() const { return known_; }

    // Paths, then the known strings, then file names, then quoted text; cut
    // to `longest` characters.
    std::string apply(std::string_view text) const;
    // A command's timing line keeps only its name and duration; then apply.
    std::string logLine(std::string_view message) const;
    // Every path replaced by "<path>", nothing else.
    static std::string paths(std::string_view text);
    // The distinct error codes of a text (negative numbers of 3 to 6 digits
    // standing apart, all-capital words starting with E), first seen first.
    static std::vector<std::string> codes(std::string_view text);

private:
    struct Compiled;
    std::vector<std::string> known_;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace tarnix
