#include "app/library_view_controller.h"

#include <QVBoxLayout>

#include "app/library/library_page.h"
#include "app/theme.h"

namespace tarnix {

LibraryViewController::LibraryViewController(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), page(*new LibraryPage(studio, this)) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&page);
    page.showStudio();
}

} // namespace tarnix
