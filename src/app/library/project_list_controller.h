#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/search/project_status.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/projects/project.h"
#include "domain/time/shoot_span.h"

class QLineEdit;
class QListView;
class QMimeData;
class QMenu;

namespace tarnix {

enum class Area;

// The middle column of the library: the studio's projects under "Recent"
// and one heading per year, each row with its in-search checkbox, poster,
// name, detail line, status and a mark for the current project. It reaches
// no studio: what it shows comes in through reload and the poster and facts
// sources, and every gesture leaves through a callback. On the GUI thread.
class ProjectListController final : public QWidget {
public:
    struct Row {
        Project project;
        // The start of the footage, else the project's creation.
        Date when;
        // The end of the footage, else `when`.
        Date end;
        QString detail;
    };

    // A heading (no row) or a project row.
    struct Item {
        QString heading;
        std::optional<Row> row;
    };

    using PosterDone = std::function<void(std::optional<QImage>)>;

    explicit ProjectListController(QWidget* parent = nullptr);
    ~ProjectListController() override;

    QListView* const tableView;
    // Every project of the last reload, newest `when` first.
    std::vector<Row> all;
    // The table's rows, top down.
    std::vector<Item> shown;
    std::optional<ProjectID> current;
    // Trimmed and lower-cased by the owner; empty lists everything.
    QString query;
    std::unordered_map<ProjectID, QImage> posters;
    // Asked once each, also when the answer was no picture.
    std::unordered_set<ProjectID> asked;

    std::function<void(ProjectID)> onSelect;
    std::function<void(ProjectID)> onOpen;
    std::function<void(ProjectID, Area)> onOpenIn;
    // The project's command menu; the list takes it over.
    std::function<QMenu*(ProjectID)> commands;
    // Loads a poster and calls back on the GUI thread, with none when there
    // is no picture.
    std::function<void(ProjectID, PosterDone)> poster;
    std::function<std::optional<ProjectFacts>(ProjectID)> facts;
    std::function<void(ProjectID, bool)> onPick;
    std::function<void(ProjectID, const QString&)> onRename;
    std::function<void(ProjectID)> onDelete;
    std::function<void(const QList<QUrl>&, ProjectID)> onDropMedia;
    std::optional<ProjectID> renaming;

    void reload(const std::vector<Project>& projects, const std::unordered_map<ProjectID, ShootSpan>& spans,
                const std::unordered_map<ProjectID, ProjectSummary>& summaries, std::optional<ProjectID> current);
    // Rebuilds the rows from `all` and `query` and selects the project given
    // when it is shown, else the first match of a query.
    void refilter(std::optional<ProjectID> select);
    std::optional<ProjectID> selectedProject() const;
    // Selects the project's row alone and edits its name in place; nothing
    // when the project is not shown.
    void beginRename(ProjectID project);

    // The context menu of the row (the clicked one, else the selected
    // one); none for a heading or no row. The caller owns it.
    QMenu* contextMenu(int row);
    // The project of a shown row, none for a heading or outside.
    std::optional<ProjectID> projectAt(int row) const;
    // The files a drop carries: local files from outside the application
    // only; empty when anything else is in it.
    static QList<QUrl> droppedFiles(const QMimeData* data, bool fromThisApplication);

private:
    class Model;
    class Delegate;
    class Table;
    friend class Table;

    // What the gestures do, for the table and its delegate.
    void open();
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void togglePick(int row);
    void loadPoster(ProjectID project);
    void endRename(const QString& text, bool cancelled);
    bool checkedAt(int row) const;
    std::optional<ProjectFacts> factsOf(ProjectID project) const;

    // What has been typed into the name's editor, to go on with in a new
    // one after the rows were made again.
    struct Typing {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
        bool focused = false;
    };
    // Opens the row's name for editing; the editor, or null.
    QLineEdit* openNameField(int row);
    std::optional<Typing> typingNow() const;
    void resumeRename(const Typing& typing);

    int rowOf(ProjectID project) const;
    void selectRow(int row);
    void rowChanged(int row);

    Model* model_;
    // The name's editor the delegate made last, and its row.
    QPointer<QLineEdit> nameField_;
    int nameFieldRow_ = -1;
    // A box turned on or off shows so until the next reload brings the
    // project's own state.
    std::unordered_map<ProjectID, bool> picked_;
    // A typed name shows until the next reload.
    std::unordered_map<ProjectID, QString> typed_;
};

} // namespace tarnix
