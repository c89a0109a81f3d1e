#pragma once

#include <vector>

#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"

class QMenu;

namespace tarnix {

class CoverageView;

// The menu of the sheet's moment rows: acts on the rows given, in sheet
// order, through the view's callbacks. Adds nothing for no rows. A choice
// that some rows have and others not is shown mixed: unchecked, with a
// dash, and the property "mixed" set.
void fillCoverageRowMenu(QMenu& menu, const std::vector<MomentCoverage>& rows, const std::vector<Chapter>& chapters,
                         CoverageView& view);

} // namespace tarnix
