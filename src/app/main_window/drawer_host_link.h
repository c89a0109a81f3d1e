#pragma once

namespace tarnix {

class ExportSheet;
class MainViewController;

// Puts the stack drawer into the main view's drawer slot and wires it: its
// callbacks, the stack names the choosers list and the keys that act on the
// drawer's selects.
void installDrawer(MainViewController& main);

// The main view's export sheet over its drawer, with the main view as its
// host, reached by the "stack.export" key too; the main view's child.
ExportSheet* makeExportSheet(MainViewController& main);

} // namespace tarnix
