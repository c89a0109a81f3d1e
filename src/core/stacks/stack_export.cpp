/*
 * Runs a stack export as a command with a descriptive detail line, and words the notice about
 * clips that changed since indexing.
 */
#include "core/stacks/stack_export.h"

#include <string>

#include "core/stacks/export_timeline.h"
#include "core/studio/command_runner.h"
#include "domain/base/name_list.h"
#include "domain/base/text.h"

namespace tarnix {

StackExport exportStacks(Studio& studio, const std::vector<StackID>& stacks, const std::filesystem::path& to,
                         ExportFormat format, const ExportOptions& options) {
    // The count is of the ids as given, before any stack is looked up.
    const std::string detail = std::string(toText(format)) + " " + std::to_string(stacks.size()) + " stacks handles " +
                               options.handles.argument() + " " + to.filename().string();
    // The detail carries only the file name of the destination, not its folders.
    return runCommand(studio, "export_stack", detail,
                      [&] { return performStackExport(studio, stacks, options, format, to); });
}

std::optional<std::string> changedClipsSentence(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    if (names.size() == 1)
        return names.front() + " changed since it was indexed: its shots were read from the file it replaced.";
    std::vector<std::string> listed = names;
    // Three names are listed in full. With five, the first two stay and the third entry becomes "3
    // other clips". The count comes from names because listed is already cut, and it is at least 2
    // here.
    if (listed.size() > 3) {
        listed.resize(2);
        listed.push_back(countedNoun(std::int64_t(names.size() - 2), "other clip", "other clips"));
    }
    return nameList(listed) + " changed since they were indexed: their shots were read from the files they replaced.";
}

} // namespace tarnix
