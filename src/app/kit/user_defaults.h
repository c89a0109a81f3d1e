#pragma once

#include <QSettings>
#include <memory>

namespace tarnix {

// The application's user defaults: $XDG_CONFIG_HOME/tarnix/Tarnix.conf
// (else ~/.config/tarnix/Tarnix.conf), read afresh on each call.
std::unique_ptr<QSettings> userDefaults();

} // namespace tarnix
