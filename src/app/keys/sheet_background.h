#pragma once

#include <QWidget>
#include <functional>

namespace tarnix {

// The translucent panel behind a sheet's content. It also takes the search
// chord out of a sheet: pressed anywhere inside, the chord closes the sheet
// and the search field of the main window takes the keyboard, unless the
// sheet's controller holds the search key for itself.
class SheetBackground final : public QWidget {
public:
    explicit SheetBackground(QWidget* parent = nullptr);
    ~SheetBackground() override;

    // Set by the sheet's controller: whether it wants key presses for
    // itself now (a shortcut recorder listening), and how it cancels.
    std::function<bool()> holdsSearchKey;
    std::function<void()> cancelOperation;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool eatNextPress_ = false;
};

} // namespace tarnix
