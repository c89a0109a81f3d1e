#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnix {

// A file URL of a file-system path, taken as a path (a blank or "#" in it is
// percent-encoded, never read as URL syntax). A relative path is made
// absolute against the working folder.
std::string fileURL(std::string_view path);

// The path of a URL text of the "file:" scheme, percent escapes decoded and
// any host ignored; none when the text is no such URL, holds a character
// that a URL cannot (a blank, a quote, anything outside ASCII) or a broken
// escape, or names no path.
std::optional<std::string> filePath(std::string_view url);

} // namespace tarnix
