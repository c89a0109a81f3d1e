#pragma once

#include <QWidget>

namespace tarnix {

// The document of the library page's scroll area. Widgets already lay out
// from the top left, so it is a plain widget; it keeps its name so the page
// reads as it is described.
class LibraryFlippedView final : public QWidget {
public:
    using QWidget::QWidget;
};

} // namespace tarnix
