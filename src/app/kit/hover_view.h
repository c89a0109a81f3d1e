#pragma once

#include <QWidget>

namespace tarnix {

// A plain view that knows whether the pointer is over it, for controls that
// draw their own hover look.
class HoverView : public QWidget {
public:
    explicit HoverView(QWidget* parent = nullptr);

    bool isHovered = false;

protected:
    // After isHovered changed.
    virtual void hoverChanged() {}

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace tarnix
