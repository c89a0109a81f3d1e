#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnix {

// What reading a plain file found: its whole text, or why it was refused.
struct PlainFileText {
    std::optional<std::string> text;
    // Empty when the text was read or when there is no such file.
    std::string refusal;
};

// Reads a file that came from elsewhere (a package, a discovery file) only
// when it is a regular file reached through no link and holds at most `most`
// bytes: a named pipe in its place must not block the reader, nor a link to a
// device feed it without end. With `ownOnly`, a file of another user, or
// one that other users may read or change, is refused too. A file that
// grows past `most` while it is read is refused.
PlainFileText readPlainFile(const std::filesystem::path& file, std::size_t most, bool ownOnly = false);

} // namespace tarnix
