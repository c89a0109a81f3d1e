#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace tarnix {

// A length of footage in whole minutes: "1 m" under two minutes (nothing
// reads as no footage), "59 m", then "1 h 00 m", "25 h 00 m". Any thread.
QString durationText(double seconds);

// One push button of a row: sending the selector along the responder chain
// without a receiver, else calling the receiver's slot-like callback.
struct RowButton {
    QString title;
    // The action the button sends; the chain takes it when there is no
    // target.
    const char* selector = "";
    // Called instead of the chain when set.
    std::function<void()> target;
};

// The buttons in order from the leading edge, 8 pixels apart.
QWidget* buttonRow(const std::vector<RowButton>& buttons, QWidget* parent = nullptr);

} // namespace tarnix
