#pragma once

#include <QWidget>
#include <functional>

namespace tarnix {

// The translucent panel behind a sheet's content. It also takes the search
// chord out of a sheet: pressed anywhere inside, the chord closes the sheet
// and the search field of the main window takes the keyboard, unless the
// sheet's controller, its parent, holds the search key for itself
// (HoldsSearchKey).
class SheetBackground final : public QWidget {
public:
    explicit SheetBackground(QWidget* parent = nullptr);
    ~SheetBackground() override;

    // Set by the sheet's controller: how it cancels.
    std::function<void()> cancelOperation;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool eatNextPress_ = false;
};

} // namespace tarnix
