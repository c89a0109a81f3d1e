#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tarnix {

// An open or save panel, put over its window (window-modal, never native,
// so the accessory row sits in its layout). `run` answers the chosen paths
// later, or nothing when the person cancels; tests answer through `hook`.
struct FilePanel {
    enum class Kind { open, save };
    using Chosen = std::function<void(const std::optional<QStringList>& paths)>;
    using Hook = std::function<void(const FilePanel& panel, const Chosen& chosen)>;

    Kind kind = Kind::open;
    QString title;
    // The button that accepts ("Add", "Export"); empty for the dialog's own.
    QString prompt;
    QString directory;
    // The name a save panel proposes.
    QString proposedName;
    QStringList nameFilters;
    QString defaultSuffix;
    // An open panel's choices: files, folders (or both), one or several.
    bool files = true;
    bool folders = false;
    bool multiple = false;
    // Extra controls under the file list; the dialog takes them over.
    QPointer<QWidget> accessory;
    QPointer<QWidget> window;

    static void run(const FilePanel& panel, Chosen chosen);
    // What `run` does instead while set; tests set it and clear it.
    static Hook hook;
};

} // namespace tarnix
