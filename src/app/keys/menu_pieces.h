#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string_view>

#include "app/keys/key_chord.h"

class QAction;

namespace tarnix {

// The chord to show as a hint for an action in a context: the first of its
// bindings that applies there (a binding for any context applies
// everywhere, and asking for any takes every binding); nothing without one.
std::optional<KeyChord> boundChord(std::string_view actionID, KeyContext context);
// That chord as a person reads it, else the fallback the hint stands on.
QString boundChordText(std::string_view actionID, KeyContext context, const QString& fallback);

// Runs one callback when a menu item or button fires. It lives as long as
// its item, being the item's child.
class BlockAction final : public QObject {
public:
    BlockAction(QAction& item, std::function<void()> run);

    void fire() const { run_(); }

private:
    std::function<void()> run_;
};

// The drag and copy type of shots, in the main window and the stack drawer.
inline constexpr char shotPasteboardType[] = "com.tarnix.shot";

} // namespace tarnix
