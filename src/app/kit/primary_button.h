#pragma once

#include <QString>
#include <functional>

#include "app/kit/hover_view.h"

class QLabel;

namespace tarnix {

// The filled accent button of a page's main action: its label centred, 16
// pixels of fill on either side, 30 high. A click counts when the button
// goes up inside it.
class PrimaryButton final : public HoverView {
public:
    explicit PrimaryButton(const QString& text = {}, QWidget* parent = nullptr);

    QLabel* const text;
    std::function<void()> onTap;

    // Changes the label, its accessible name and the button's width with it.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void hoverChanged() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor shownFill_;
};

} // namespace tarnix
