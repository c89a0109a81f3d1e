#pragma once

#include <QObject>
#include <functional>

class QAction;

namespace tarnix {

// Runs one callback when a menu item or button fires. It lives as long as
// its item, being the item's child.
class BlockAction final : public QObject {
public:
    BlockAction(QAction& item, std::function<void()> run);

    void fire() const { run_(); }

private:
    std::function<void()> run_;
};

} // namespace tarnix
