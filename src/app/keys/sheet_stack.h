#pragma once

#include <vector>

class QVBoxLayout;
class QWidget;

namespace tarnix {

class SheetBackground;

// Gives a sheet's controller its background, filling it, with the rows
// down the page 12 pixels apart and 20 from its edges, each as wide as the
// page, which is at least the minimum size. The background is the layout's
// widget.
QVBoxLayout* makeSheetStack(QWidget& controller, const std::vector<QWidget*>& rows, int minimumWidth,
                            int minimumHeight);

} // namespace tarnix
