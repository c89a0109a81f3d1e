#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/coverage/coverage_options.h"
#include "domain/base/id.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/stack.h"
#include "domain/reports/make_stacks_report.h"

namespace tarnix {

class Studio;

// "make_stacks": the picks of the project's coverage sheet as selects, one
// stack per part of the day in recorded order and a "Selects" stack for the
// moments of no part, undone as "Make Stacks". `moments` names the rows
// that take part (none: every row; an empty list: none). A rerun replaces
// only the selects an earlier run made that still carry their moment: a
// select without one is the editor's own and stays. Every pick is checked
// before anything is written and the writes are one transaction, so a pick
// whose span is empty in its clip (StudioError emptyRange), an unknown key
// (unknownMoment) or a failing store leaves the stacks as they were. The
// timing row's detail is the number of keys when a list is given.
MakeStacksReport makeStacks(Studio& studio, ProjectID project, const std::optional<std::vector<std::string>>& moments,
                            const CoverageOptions& options = {});

// The body of make_stacks once the project's sheet is built, with the
// project's sync rows loaded and its shots in the search index.
MakeStacksReport writeStacks(Studio& studio, const Coverage& sheet,
                             const std::optional<std::vector<std::string>>& moments);

} // namespace tarnix
