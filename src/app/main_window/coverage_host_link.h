#pragma once

#include <memory>

namespace tarnix {

class CoverageHost;
class MainViewController;

// The window's side of the coverage sheet: the main view's project, story
// slot, areas and searches, the viewer's alternate and the drawer's stacks.
std::unique_ptr<CoverageHost> makeCoverageHost(MainViewController& main);

// Makes the main view's coverage flow and puts it into the view: the
// refresh of the sheet, the drawer's wish to open it, the story area's keys
// on the grid and the key that swaps in the viewer's alternate.
void installCoverage(MainViewController& main);

} // namespace tarnix
