#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "domain/base/error.h"

namespace tarnix {

// What a command does with a path it was given.
enum class PathUse {
    media, // files and folders to add: a regular file or a folder
    folderToRead, // a folder to walk or follow
    folderToWrite, // a folder to write into, made when missing
};

// A path callerPath refused.
class RefusedPath : public Error {
public:
    RefusedPath(PathUse use, std::string reason);
    // The words after the sentence's colon ("its path isn't absolute"), for
    // a caller whose own sentence names the path.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The one check of every path a caller hands to a command, made before
// anything is written: the path must be absolute, free of NUL, short enough,
// outside the system's own files (/proc, /sys, /dev), resolve without a
// loop or a file on the way, and name what the use needs. Answers the path
// with its links, "." and ".." resolved; a path at which nothing exists is
// answered resolved as far as it exists, so that a command keeps its own
// rule for a missing target. `writtenInside`, when given, is the longest
// name the command writes into the folder, which must fit there too.
// Refuses with a RefusedPath whose sentence begins "That folder can't be
// used: " (or "That file or folder") and says why.
std::filesystem::path callerPath(const std::filesystem::path& given, PathUse use, std::string_view writtenInside = {});

} // namespace tarnix
