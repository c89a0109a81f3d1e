#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/export_options.h"

namespace tarnix {

class Studio;

// What a stack export answers once its document is written: the file names
// of the clips in it said changed (changedClips in export_documents.h).
struct StackExport {
    std::vector<std::string> changedClips;
};

// What an export says of the changed clips it holds, in the indexing page's
// words ("A001.mov changed since it was indexed"), naming at most three and
// counting the rest; none without any.
std::optional<std::string> changedClipsSentence(const std::vector<std::string>& names);

// "export_stack", detail "<format> <number of ids> stacks handles <handles>
// <file name>": the stacks as one document for the editing application,
// written to the destination (performStackExport). Changes no stack or
// select and registers no undo step; the timing row is written whether or
// not the export succeeds, and its errors pass through unchanged. Answers
// the clips in the document said changed.
StackExport exportStacks(Studio& studio, const std::vector<StackID>& stacks, const std::filesystem::path& to,
                         ExportFormat format, const ExportOptions& options);

} // namespace tarnix
