#pragma once

#include <string>
#include <string_view>

namespace tarnix {

// A file URL of a file-system path, taken as a path (a blank or "#" in it is
// percent-encoded, never read as URL syntax). A relative path is made
// absolute against the working folder.
std::string fileURL(std::string_view path);

} // namespace tarnix
