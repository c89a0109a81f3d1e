#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace tarnix {

// Shows files or folders selected in the desktop's file manager
// (org.freedesktop.FileManager1 over the session bus), never through a
// shell. `unshown`, when given, runs on the GUI thread once it is known
// that no file manager showed them: there is no session bus, or nothing on
// it answers for a file manager. Tests replace the call through `hook`.
class FileManager {
public:
    // Answers whether a file manager showed the paths.
    using Hook = std::function<bool(const QStringList& paths)>;

    static void reveal(const QStringList& paths, std::function<void()> unshown = {});
    static void reveal(const QString& path, std::function<void()> unshown = {}) {
        reveal(QStringList{path}, std::move(unshown));
    }
    // What `reveal` does instead while set; tests set it and clear it.
    static Hook hook;
};

} // namespace tarnix
