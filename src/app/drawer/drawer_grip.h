#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace tarnix {

// The handle along the drawer's top edge that resizes it. It holds no
// drawer state: it reports each step of a drag and the drawer decides.
class DrawerGrip final : public QWidget {
public:
    explicit DrawerGrip(QWidget* parent = nullptr);

    // The pointer's rise since the previous step of the drag, positive
    // upwards.
    std::function<void(double)> onDrag;
    // The pointer's height on the screen at the previous step; none outside
    // a drag.
    std::optional<double> last;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnix
