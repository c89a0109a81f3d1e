#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/responder_chain.h"
#include "domain/base/id.h"
#include "domain/editorial/export_options.h"
#include "domain/editorial/stack.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace tarnix {

class ActionProxy;
class DrawerController;
class DrawerHost;
class EditorApplications;
class StudioLink;

// How a window hands stacks to an editing application as a file: a save
// panel with the export choices under its file list, the choices kept in
// the user defaults for next time, the export on the studio thread, then
// "exported …" in the status line and the host's notice of the export,
// which opens the file in the application or shows it in the file manager. Answers the
// menu's "exportStack"; the drawer's Export button and the "stack.export"
// key come here too. On the GUI thread.
class ExportSheet final : public QObject, public Responder {
public:
    ExportSheet(StudioLink& studio, DrawerController& drawer, DrawerHost& host, QWidget& window,
                std::unique_ptr<ActionProxy>& formatProxy, EditorApplications& editors, QObject* parent = nullptr);

    // The choices of the sheet that is up.
    struct Choices {
        QPointer<QWidget> accessory;
        QComboBox* format = nullptr;
        QComboBox* scope = nullptr;
        QComboBox* handles = nullptr;
        QCheckBox* multicam = nullptr;
        QCheckBox* alternates = nullptr;
        // The current stack when the sheet opened, and the name proposed now.
        Stack stack;
        QString proposedName;
    };
    std::optional<Choices> sheet;

    // Opens the sheet; nothing without a current stack, or while one is up.
    void exportStack();
    ExportFormat selectedExportFormat() const;
    // The proposed name follows the format and scope chosen.
    void updateExportFileName();
    // The panel's answer: the chosen path, or nothing for Cancel.
    void finishExportSheet(const std::optional<QStringList>& paths);
    void runExport(std::vector<StackID> stacks, const QString& file, ExportFormat format, ExportOptions options);
    // The clips said changed are named in the notice and the status.
    void showExportResult(const QString& file, ExportFormat format, std::size_t stacks,
                          const std::vector<std::string>& changedClips);

    bool answers(std::string_view selector) const override;
    // Only a current stack can be exported.
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

private:
    QString fileName(ExportFormat format, bool allStacks) const;

    StudioLink& studio_;
    DrawerController& drawer_;
    DrawerHost& host_;
    QWidget& window_;
    std::unique_ptr<ActionProxy>& formatProxy_;
    EditorApplications& editors_;
};

} // namespace tarnix
