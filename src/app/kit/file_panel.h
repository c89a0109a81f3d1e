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
    // Where the panel opens; when empty, startFolder says.
    QString directory;
    // The user default that keeps the folder of the last path chosen in a
    // panel of this kind, for the next one to open in; empty: none kept.
    QString remembers;
    // Opens near the user's videos rather than the documents.
    bool nearVideos = false;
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

    // Shows the panel in its start folder; a path chosen is remembered
    // before `chosen` hears it.
    static void run(const FilePanel& panel, Chosen chosen);
    // The panel's own folder, else the folder it last chose in, else the
    // user's videos folder (when near them) or documents folder, else the
    // home folder: never the folder the process was started from.
    static QString startFolder(const FilePanel& panel);
    // What `run` does instead while set; tests set it and clear it.
    static Hook hook;
};

} // namespace tarnix
