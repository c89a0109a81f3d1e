/*
 * Marks a widget with a dynamic property and finds it again by walking up from a view's parent;
 * the nearest marked ancestor takes the focus.
 */
#include "app/kit/key_root.h"

#include <QWidget>

namespace tarnix {

namespace {

constexpr const char* keyRootProperty = "tarnixKeyRoot";

} // namespace

void markKeyRoot(QWidget& root) { root.setProperty(keyRootProperty, true); }

void refocusContent(QWidget& view) {
    for (QWidget* up = view.parentWidget(); up != nullptr; up = up->parentWidget())
        if (up->property(keyRootProperty).toBool()) {
            up->setFocus(Qt::OtherFocusReason);
            return;
        }
    // A view that is itself the window has nowhere to hand it.
    if (QWidget* window = view.window(); window != nullptr && window != &view) window->setFocus(Qt::OtherFocusReason);
}

} // namespace tarnix
