/*
 * Gives each caller a separate QSettings on the per-user INI file.
 */
#include "app/kit/user_defaults.h"

namespace tarnix {

std::unique_ptr<QSettings> userDefaults() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "tarnix", "Tarnix");
}

} // namespace tarnix
