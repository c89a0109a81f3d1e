#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tarnix {

// Shows files or folders selected in the desktop's file manager
// (org.freedesktop.FileManager1 over the session bus), never through a
// shell. Tests replace the call through `hook`.
class FileManager {
public:
    using Hook = std::function<void(const QStringList& paths)>;

    static void reveal(const QStringList& paths);
    static void reveal(const QString& path) { reveal(QStringList{path}); }
    // What `reveal` does instead while set; tests set it and clear it.
    static Hook hook;
};

} // namespace tarnix
