#pragma once

#include <QObject>
#include <filesystem>

class QAction;
class QMenu;

namespace tarnix {

// Fills "Open Recent Studio" from the user defaults each time it opens (the
// open studio checked, each item's tooltip its folder) and switches to the
// studio chosen by relaunching into it. One for the process; on the GUI
// thread.
class RecentStudiosMenu final : public QObject {
public:
    static RecentStudiosMenu& shared();

    // Rebuilds the menu each time it is about to show.
    void attach(QMenu& menu);
    void rebuild(QMenu& menu);
    // Does nothing for the open studio or an item without a folder.
    void choose(const QAction& item);

    // The package of the studio this process opened, else of the default.
    static std::filesystem::path openPackage();
};

} // namespace tarnix
