/*
 * Hands Qt the build's identity, with the build number kept as a dynamic property that needs the
 * application object to exist.
 */
#include "app/application_identity.h"

#include <QCoreApplication>
#include <QVariant>

namespace tarnix {

void nameApplication() {
    QCoreApplication::setOrganizationName("tarnix");
    QCoreApplication::setApplicationName("Tarnix");
    QCoreApplication::setApplicationVersion(TARNIX_VERSION);
    QCoreApplication::instance()->setProperty("buildVersion", TARNIX_BUILD);
}

} // namespace tarnix
