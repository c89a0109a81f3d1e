#pragma once

#include <functional>

#include "app/pieces/file_drop_view.h"

class QKeyEvent;

namespace tarnix {

// The root of the work area, where the keyboard rests when no control has
// it: it hands key presses, releases and shortcut overrides to its owner's
// handlers, and takes files dragged in from other applications, ringing
// itself while they are over it. A key no handler takes goes on to the
// parent.
class KeyView : public FileDropView {
public:
    explicit KeyView(QWidget* parent = nullptr);

    // Each answers whether it used the key.
    std::function<bool(const QKeyEvent& event)> onKey;
    std::function<bool(const QKeyEvent& event)> onKeyUp;
    std::function<bool(const QKeyEvent& event)> onKeyEquivalent;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace tarnix
