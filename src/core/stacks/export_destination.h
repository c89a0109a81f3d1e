#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "domain/base/error.h"

namespace tarnix {

// Why a document cannot go where it was asked to; what() is the sentence
// shown.
class ExportDestinationError : public Error {
public:
    enum class Case { notDocumentPath, noFolder, symbolicLink, notRegularFile };

    explicit ExportDestinationError(Case which);

    Case which() const { return case_; }

    static std::string_view message(Case which);

private:
    Case case_;
};

// A destination is a path taken as given from a window or a tool, and
// nothing confines it: only an absolute path ending in ".fcpxml" or ".xml"
// whose folder exists is taken, and only a new file or a regular file is
// replaced, never a symbolic link or anything it points to. Throws
// ExportDestinationError; touches nothing.
void checkDestination(const std::filesystem::path& destination);

// Writes the text whole or not at all: into a new file in the
// destination's folder, flushed to the disk, then renamed over it. Checks
// the destination first; throws ExportDestinationError or the file system's
// std::system_error, leaving no file of its own behind. The new file has no
// name until it is whole where the file system allows it, so that a writer
// cut short (killed, or the computer down) leaves nothing; elsewhere it is
// hidden beside the destination under a name with the program's in it, and
// what such a writer of the same destination left is removed here first,
// while one still writing keeps its own. No other file is ever removed.
void writeDocument(const std::filesystem::path& destination, const std::string& text);

} // namespace tarnix
