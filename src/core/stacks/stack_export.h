#pragma once

#include <filesystem>
#include <vector>

#include "core/stacks/export_documents.h"
#include "domain/base/id.h"
#include "domain/editorial/export_options.h"

namespace tarnix {

class Studio;

// "export_stack", detail "<format> <number of ids> stacks handles <handles>
// <file name>": the stacks as one document for the editing application,
// written to the destination (performStackExport). Changes no stack or
// select and registers no undo step; the timing row is written whether or
// not the export succeeds, and its errors pass through unchanged. Answers
// the clips in the document said changed.
StackExport exportStacks(Studio& studio, const std::vector<StackID>& stacks, const std::filesystem::path& to,
                         ExportFormat format, const ExportOptions& options);

} // namespace tarnix
