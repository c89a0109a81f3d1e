#include "app/library_view_controller.h"

#include "app/theme.h"

namespace tarnix {

LibraryViewController::LibraryViewController(StudioLink& studio, QWidget* parent) : QWidget(parent), studio(studio) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
}

} // namespace tarnix
