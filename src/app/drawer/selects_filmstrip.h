#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace tarnix {

// A tiny frame of a select: its picture fitted into a black rounded box
// with a hairline border, which a flash can light up for a moment.
class FilmFrame final : public QWidget {
public:
    explicit FilmFrame(QWidget* parent = nullptr);

    std::optional<QImage> picture;
    void setPicture(std::optional<QImage> image);

    // The border as drawn now; none is the hairline at rest.
    std::optional<QColor> borderColour;
    double borderWidth = 1;
    // The flash under way, replaced by a newer one.
    QPointer<QVariantAnimation> flash;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Lights the frame's border amber and 2 wide, then eases it back to the
// hairline at 1 over 0.22 s; a new flash restarts from amber.
void flashBorder(FilmFrame& frame);

// What stands for the current stack while the drawer is shut: tiny frames
// of its newest selects, "+" and the number of the others, and one click
// that opens the stack.
class SelectsFilmstrip final : public QWidget {
public:
    explicit SelectsFilmstrip(QWidget* parent = nullptr);

    std::function<void()> onTap;
    QLabel* const more;
    std::vector<FilmFrame*> cells;

    // One frame per picture (a missing one stays black) and a count of the
    // selects not shown.
    void show(const std::vector<std::optional<QImage>>& pictures, int more);
    using QWidget::show;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* row_;
};

} // namespace tarnix
