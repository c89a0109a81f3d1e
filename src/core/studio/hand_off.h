#pragma once

#include <filesystem>
#include <string_view>

#include "domain/base/date.h"

namespace tarnix {

// The scratch folder for files handed to other programs (timeline documents
// for editing applications), shared by every studio of the user. Writing a
// file is the caller's business; each request for a new name clears out the
// hand-off files untouched for more than a day. Nothing here throws.
namespace HandOff {

// ".handoff" in the studio root.
std::filesystem::path folder();

// A path in the folder that does not exist yet:
// "tarnix-<whole seconds since 1970>-<8 lower-case hex digits>.<extension>",
// the extension given without its point. Makes the folder and prunes it
// first; when the folder cannot be made, the caller's write fails there.
std::filesystem::path newFile(std::string_view extension, const std::filesystem::path& folder, Date now);

// Removes the entries named "tarnix-..." modified more than 86,400 seconds
// before now; an entry whose date cannot be read stays, and nothing else in
// the folder (nor anything a link in it points to) is touched.
void prune(const std::filesystem::path& folder, Date now);

} // namespace HandOff

} // namespace tarnix
