/*
 * Lists the recent studios in a menu and switches to the one picked. Each item carries its
 * studio's full path as data, which is what the choice reads back; the name and the shortened
 * tooltip are for display alone. Paths are standardized before they are compared with the open
 * package, so two spellings of one folder count as the same studio.
 */
#include "app/shell/recent_studios_menu.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "app/library/studio_files.h"
#include "core/studio/studio_location.h"

namespace tarnix {

namespace {

QString homeAbbreviated(const std::filesystem::path& location) {
    const QString path = QString::fromStdString(location.string());
    const QString home = QDir::homePath();
    if (path == home) return "~";
    // The slash keeps sibling folders apart: with the home /home/me, /home/me/Shots becomes
    // ~/Shots, while /home/me2/Shots stays whole.
    if (path.startsWith(home + "/")) return "~" + path.mid(home.size());
    return path;
}

} // namespace

RecentStudiosMenu& RecentStudiosMenu::shared() {
    // Allocated once and never deleted, so no destructor runs at exit while menus may still be
    // connected to it.
    static RecentStudiosMenu* const menu = new RecentStudiosMenu;
    return *menu;
}

std::filesystem::path RecentStudiosMenu::openPackage() {
    // The open database is a file inside the package, so its parent folder is the package.
    const std::filesystem::path database = StudioFiles::openDatabase.value_or(StudioLocation::defaultStudio());
    return StudioFiles::standardized(database.parent_path());
}

void RecentStudiosMenu::attach(QMenu& menu) {
    menu.setToolTipsVisible(true);
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { rebuild(menu); });
}

void RecentStudiosMenu::rebuild(QMenu& menu) {
    menu.clear();
    const std::filesystem::path open = openPackage();
    for (const std::filesystem::path& studio : StudioFiles::recentStudios()) {
        QAction* item = menu.addAction(QString::fromStdString(StudioFiles::studioNameOf(studio)));
        item->setData(QString::fromStdString(studio.string()));
        item->setToolTip(homeAbbreviated(studio));
        item->setCheckable(true);
        item->setChecked(StudioFiles::standardized(studio) == open);
        connect(item, &QAction::triggered, this, [this, item] { choose(*item); });
    }
    if (menu.isEmpty()) menu.addAction("No Other Studios")->setEnabled(false);
}

void RecentStudiosMenu::choose(const QAction& item) {
    if (item.data().typeId() != QMetaType::QString) return;
    const std::filesystem::path studio = item.data().toString().toStdString();
    if (StudioFiles::standardized(studio) == openPackage()) return;
    StudioFiles::switchTo(studio);
}

} // namespace tarnix
