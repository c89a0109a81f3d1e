/*
 * Fills in the start folder, wraps the caller's answer so that an accepted path's folder is stored
 * first, then hands both to the hook or to a QFileDialog built from the panel's fields. The dialog
 * opens without blocking, and its finished signal carries the result back through the wrapper. An
 * open panel for files and folders together gets a dialog class of its own, which replaces Qt's
 * rules for accepting a choice and enabling the button.
 */
#include "app/kit/file_panel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/kit/user_defaults.h"

namespace tarnix {

FilePanel::Hook FilePanel::hook;

namespace {

// The non-native dialog picks files or folders, not both: in its folder
// mode a file chosen first makes Accept do nothing, and a file alone keeps
// the button off. This one takes any mix of existing files and folders.
class FilesAndFoldersDialog final : public QFileDialog {
public:
    FilesAndFoldersDialog(QWidget* parent, const QString& title, const QString& directory)
        : QFileDialog(parent, title, directory) {
        // Comes first: refusing the native dialog makes Qt build its widgets now, and the
        // findChildren and findChild calls below need them to exist.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, false);
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view)) {
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
                // The dialog judges its button by the folder rule after
                // each change of choice; the choice decides here.
                QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                 [this] { QTimer::singleShot(0, this, [this] { enableAccept(); }); });
            }
        // A typed name can change the choice without a selection change. The zero timer lets the
        // dialog's own handlers finish, so enableAccept has the last word on the button.
        if (auto* name = findChild<QLineEdit*>())
            QObject::connect(name, &QLineEdit::textChanged, this,
                             [this] { QTimer::singleShot(0, this, [this] { enableAccept(); }); });
    }

    // Goes past QFileDialog::accept, which would apply the folder rule, straight to
    // QDialog::accept. With nothing chosen, or one path that does not exist, the dialog stays
    // open.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty() || !allExist(chosen)) return;
        QDialog::accept();
    }

private:
    // True for an empty list, as all_of is, which is why accept tests for emptiness itself.
    static bool allExist(const QStringList& paths) {
        return std::all_of(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo::exists(path); });
    }

    void enableAccept() {
        auto* box = findChild<QDialogButtonBox*>();
        if (box == nullptr) return;
        QPushButton* button = box->button(QDialogButtonBox::Open);
        if (button == nullptr) button = box->button(QDialogButtonBox::Save);
        if (button != nullptr) button->setEnabled(allExist(selectedFiles()));
    }
};

} // namespace

QString FilePanel::startFolder(const FilePanel& panel) {
    if (!panel.directory.isEmpty()) return panel.directory;
    // A remembered folder that has since been deleted or unmounted is passed over, and the search
    // goes on to the standard places.
    if (!panel.remembers.isEmpty())
        if (const QString last = userDefaults()->value(panel.remembers).toString();
            !last.isEmpty() && QFileInfo(last).isDir())
            return last;
    std::vector<QStandardPaths::StandardLocation> places{QStandardPaths::DocumentsLocation};
    // Put in front, not instead: the documents folder stays the fallback when there is no videos
    // folder.
    if (panel.nearVideos) places.insert(places.begin(), QStandardPaths::MoviesLocation);
    for (const QStandardPaths::StandardLocation place : places)
        if (const QString folder = QStandardPaths::writableLocation(place);
            !folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

void FilePanel::run(const FilePanel& asked, Chosen answer) {
    FilePanel panel = asked;
    panel.directory = startFolder(asked);
    // Holds copies of the key and the answer, because the dialog reports after run has returned
    // and `asked` may be gone by then. A cancelled panel leaves the stored folder as it was.
    Chosen chosen = [key = asked.remembers, answer = std::move(answer)](const std::optional<QStringList>& paths) {
        if (paths && !paths->isEmpty() && !key.isEmpty()) {
            const std::unique_ptr<QSettings> defaults = userDefaults();
            // Stores the folder that holds the first path: /a/b/clip.mp4 leaves /a/b, and a chosen
            // folder /a/b leaves /a, so the next panel shows it among its neighbours.
            defaults->setValue(key, QFileInfo(paths->front()).absolutePath());
            defaults->sync();
        }
        answer(paths);
    };
    if (hook) {
        hook(panel, chosen);
        return;
    }
    // A save panel keeps the plain dialog even with both flags set.
    const bool filesAndFolders = panel.kind == Kind::open && panel.files && panel.folders;
    QFileDialog* dialog = filesAndFolders ? new FilesAndFoldersDialog(panel.window, panel.title, panel.directory)
                                          : new QFileDialog(panel.window, panel.title, panel.directory);
    // Nothing here keeps the dialog, so it deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(panel.window ? Qt::WindowModal : Qt::ApplicationModal);
    if (!panel.nameFilters.isEmpty()) dialog->setNameFilters(panel.nameFilters);
    if (!panel.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(panel.defaultSuffix);
    if (panel.kind == Kind::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(panel.proposedName);
    } else if (filesAndFolders) {
        // Set up by its own kind of dialog.
    } else if (panel.folders) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!panel.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    // The accessory is a QPointer, so a widget destroyed in the meantime counts as none. It goes
    // into a new last row across all columns.
    if (panel.accessory) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
            grid->addWidget(panel.accessory, grid->rowCount(), 0, 1, grid->columnCount());
        // A window sizes itself to at most two thirds of the screen, which
        // cuts the choices under the files where the screen has room for
        // them: the panel is as wide as it asks, up to the screen's width.
        const QScreen* screen = panel.window ? panel.window->screen() : QGuiApplication::primaryScreen();
        // Asked only after the accessory is in the layout, so that its row is counted.
        const QSize wanted = dialog->sizeHint();
        if (screen != nullptr)
            dialog->resize(std::min(wanted.width(), screen->availableGeometry().width()),
                           std::min(wanted.height(), screen->availableGeometry().height()));
    }
    // One signal covers accepting and cancelling, so the caller is answered either way; an
    // accepted but empty choice counts as cancelled.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList paths = dialog->selectedFiles();
        if (result == QDialog::Accepted && !paths.isEmpty())
            chosen(paths);
        else
            chosen(std::nullopt);
    });
    dialog->open();
}

} // namespace tarnix
