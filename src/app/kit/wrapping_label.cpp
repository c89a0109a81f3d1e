/*
 * Caps the label's width and measures its height at no more than that cap.
 */
#include "app/kit/wrapping_label.h"

#include <algorithm>

namespace tarnix {

WrappingLabel::WrappingLabel(const QString& text, int widest, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setMaximumWidth(widest);
}

// With a cap of 640, a query for 900 is answered for 640.
int WrappingLabel::heightForWidth(int width) const { return QLabel::heightForWidth(std::min(width, maximumWidth())); }

} // namespace tarnix
