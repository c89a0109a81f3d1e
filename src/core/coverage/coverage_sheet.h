#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/coverage/coverage_options.h"
#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"

namespace tarnix {

class Studio;

// The command "coverage": the project's sheet, one row per Coverage moment
// in the project's order, each marked found, thin or missing, counted and
// given its picks; rows of found groups that repeat other rows and missing
// rows of the always-on pack are left out. A build with the default options
// is kept in the studio's lastSheet. Throws the errors of index loading, of
// the store reads and of any row's search.
Coverage coverage(Studio& studio, ProjectID project, const CoverageOptions& options = {});

// Whether any shot of the project is indexed, read from the search index
// the sheet loads it into; not a command.
bool hasIndexedShots(Studio& studio, ProjectID project);

// The text the sheet window searches one moment with: its query, and its
// part of the day when the project has it.
std::string momentQueryText(Studio& studio, const Moment& moment, ProjectID project);
// The text a row is searched with in a tool's answer: its moment's query
// and the row's own part of the day.
std::string momentSearchQuery(const MomentCoverage& row);

// Whether a found group's row repeats the others: every word of its name
// is asked for by their queries, or half or more of its picks are theirs.
bool isRedundantFoundRow(const MomentCoverage& row, const std::set<std::string>& askedValues,
                         const std::set<std::int64_t>& pickedShots);

} // namespace tarnix
