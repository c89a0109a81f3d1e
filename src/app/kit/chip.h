#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/kit/elided_label.h"
#include "app/kit/hover_view.h"
#include "app/kit/theme.h"

class QLabel;

namespace tarnix {

// The small pill-shaped button of filters, tags, targets and suggestions:
// a label, after an optional symbol, on a rounded fill. A chip given less
// room than its label needs cuts the label at its tail. A plain chip has no
// fill and never changes colour. A click counts when the button goes up
// inside the chip; releasing outside cancels it.
class Chip final : public HoverView {
public:
    explicit Chip(const QString& text, const std::optional<std::string>& symbol = std::nullopt, bool accented = false,
                  ThemeColor tint = Theme::accent(), bool plain = false, QFont font = Theme::bodyFont(),
                  QWidget* parent = nullptr);

    ElidedLabel* const text;
    QLabel* const icon;
    const bool accented;
    const ThemeColor tint;
    const bool plain;
    bool pressed = false;
    std::function<void()> onTap;

    // The fill the chip shows, or is moving to.
    QColor shownFill() const { return shownFill_; }

protected:
    void hoverChanged() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void recolour();
    ThemeColor baseFill() const;

    QColor shownFill_;
};

} // namespace tarnix
