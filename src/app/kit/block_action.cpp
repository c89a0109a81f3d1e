/*
 * Connects an action's triggered signal to a stored callback, with the action as parent.
 */
#include "app/kit/block_action.h"

#include <QAction>
#include <utility>

namespace tarnix {

BlockAction::BlockAction(QAction& item, std::function<void()> run) : QObject(&item), run_(std::move(run)) {
    connect(&item, &QAction::triggered, this, [this] { fire(); });
}

} // namespace tarnix
