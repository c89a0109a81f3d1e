#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/editorial/export_options.h"

namespace tarnix {

// An editing application that can open an exported file: its name as the
// desktop shows it and the desktop entry that starts it.
struct EditorApplication {
    QString name;
    QString desktopEntry;
    bool operator==(const EditorApplication&) const = default;
};

// Where the export banner finds the application of a format and opens the
// exported file with it.
class EditorApplications {
public:
    virtual ~EditorApplications() = default;
    // The first installed application of the format, or nothing.
    virtual std::optional<EditorApplication> find(ExportFormat format) const = 0;
    // Starts the application on the file; false when it could not start.
    virtual bool open(const EditorApplication& application, const QString& file) = 0;

    // This desktop's.
    static EditorApplications& installed();
};

// The applications of the desktop's entries, looked up under
// $XDG_DATA_HOME/applications and each of $XDG_DATA_DIRS/applications, the
// first folder first. Only DaVinci Resolve runs here: Final Cut Pro and
// Premiere Pro are never found. An entry that is hidden, not an
// application or whose program cannot be run counts as not installed.
class DesktopEditorApplications final : public EditorApplications {
public:
    std::optional<EditorApplication> find(ExportFormat format) const override;
    // Runs the entry's Exec line with the file in place of its file or URL
    // field code (after it when it has none), as a program with arguments,
    // never through a shell.
    bool open(const EditorApplication& application, const QString& file) override;

    // The desktop entry ids tried for a format, in order.
    static QStringList entryIDs(ExportFormat format);
};

// The program and arguments of a desktop entry's Exec line for a file,
// quoting and field codes read as the desktop entry rules say; nothing for
// a line without a program or with an unfinished quote.
std::optional<QStringList> execArguments(const QString& exec, const QString& file);

} // namespace tarnix
