#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/stacks/select_outcomes.h"
#include "core/stacks/stack_export.h"
#include "core/stacks/stack_item.h"
#include "core/sync/sync_commands.h"
#include "domain/base/id.h"
#include "domain/editorial/export_options.h"
#include "domain/editorial/stack.h"
#include "domain/editorial/take_ranking.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "export/fcpxml_item.h"

namespace tarnix {

struct MomentRow;
class Studio;

// The stack's selects in their order; a select whose shot or clip is gone
// is left out, and a stack that is gone has none. Not a command. Throws the
// store's errors.
std::vector<StackItem> items(Studio& studio, StackID stack);

// The timelines of an export and the selects that went into them.
struct StackTimelines {
    std::vector<FCPXML::Timeline> timelines;
    std::vector<SelectMoment> exported;
};

// One timeline per stack that has selects, in the order given (a stack
// named twice comes twice, one that is gone is skipped), each select with
// its notes, moment, section, part of the day and, as the options ask, the
// other cameras of its moment, its multicam clip and its other takes and
// lines. The index, the sync rows, the parts of the day and the moments are
// read once per project, not once per select. Throws the store's, the
// index's and the found groups' errors.
StackTimelines stackTimelines(Studio& studio, const std::vector<StackID>& stacks, const ExportOptions& options);

// The other takes and lines of a select as sources, numbered on from 2 in
// the order given: "Take <n>" and "Line <n>". The select itself and other
// cameras are left out: the angles listed and those the alternates call so.
std::vector<FCPXML::Source> alternateSources(const std::vector<Alternate>& alternates,
                                             const std::vector<Angle>& angles = {});

// The body of "export_stack": the stacks' timelines written whole to the
// destination in the format's document, after which the exported selects of
// preparation are logged as kept; answers the clips in it said changed.
// Throws ExportDestinationError for a destination that cannot be written,
// FCPXML::ExportError emptyStack when no stack has a select, DrivesNeeded
// for offline media, and the store's, the index's and the file system's
// errors; a failed export writes no file and logs nothing.
StackExport performStackExport(Studio& studio, const std::vector<StackID>& stacks, const ExportOptions& options,
                               ExportFormat format, const std::filesystem::path& destination);

// The name of a moment key: an own moment ("own/<row id>") by the project's
// rows, any other by the built-in packs; none when nothing has it.
std::optional<std::string> momentName(const std::string& key, const std::vector<MomentRow>& ownMoments);

} // namespace tarnix
