#include "core/stacks/stack_export.h"

#include <string>

#include "core/stacks/export_timeline.h"
#include "core/studio/command_runner.h"

namespace tarnix {

StackExport exportStacks(Studio& studio, const std::vector<StackID>& stacks, const std::filesystem::path& to,
                         ExportFormat format, const ExportOptions& options) {
    // The count is of the ids as given, before any stack is looked up.
    const std::string detail = std::string(toText(format)) + " " + std::to_string(stacks.size()) + " stacks handles " +
                               options.handles.argument() + " " + to.filename().string();
    return runCommand(studio, "export_stack", detail,
                      [&] { return performStackExport(studio, stacks, options, format, to); });
}

} // namespace tarnix
