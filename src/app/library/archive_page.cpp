/*
 * Shows the shoots of an archive as an editable table and turns the chosen ones into projects. The
 * page owns the state: shoots and chosen run in parallel, one entry per row, and the model reads
 * them and passes edits back to toggled and renamed. A change to the flags ends in refresh, which
 * updates the Add button, the cost line and the cells; a change to the number of rows calls
 * reloadTable before that. Add sends names and files to the studio, and the answer either finishes
 * the page or, after a failure, marks the rows whose projects were already made and leaves the
 * page open.
 */
#include "app/library/archive_page.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "app/kit/library_readings.h"
#include "app/kit/status_line.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/library/library_page.h"
#include "core/studio/project_commands.h"
#include "core/studio/user_message.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/shoot_naming.h"

namespace tarnix {

// The page's rows as the table reads and edits them; the state is the
// page's, this only shows it.
class ArchiveShootsModel final : public QAbstractTableModel {
public:
    // In the order shown on screen. The last entry is the count and must stay last: it sizes the
    // table, the list of widths in buildLayout, and the range that contentsChanged and
    // splitSelected cover.
    enum Column { use, name, when, files, size, note, columns };

    // The page is also the QObject parent, so the model is deleted with it and the reference stays
    // valid for the model's life.
    explicit ArchiveShootsModel(AddArchivePage& page) : QAbstractTableModel(&page), page_(page) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no child rows, so a valid parent gives none.
        return parent.isValid() ? 0 : static_cast<int>(page_.shoots.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case name:
            return QString("Project");
        case when:
            return QString("Recorded");
        case files:
            return QString("Files");
        case size:
            return QString("Size");
        default:
            return QString();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == use) flags |= Qt::ItemIsUserCheckable;
        if (index.column() == name) flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Rows are looked up live in the page, so an index past the end of a list that has since
        // shrunk gives an empty value instead of reading outside it.
        if (!index.isValid() || std::size_t(index.row()) >= page_.shoots.size()) return {};
        const std::size_t row = std::size_t(index.row());
        const ArchiveShoot& shoot = page_.shoots[row];
        const bool chosen = page_.chosen[row];
        switch (index.column()) {
        case use:
            if (role == Qt::CheckStateRole) return chosen ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::AccessibleTextRole) return QString("Add ") + QString::fromStdString(page_.rowName(row));
            return {};
        case name:
            if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromStdString(page_.rowName(row));
            if (role == Qt::FontRole) return Theme::emphasisFont();
            // Rows that will not be added show their name dimmed. This is why a flipped flag has
            // to repaint more than its own check box.
            if (role == Qt::ForegroundRole) return (chosen ? Theme::text() : Theme::tertiary()).resolve();
            return {};
        case when:
            if (role == Qt::DisplayRole) return whenText(shoot);
            if (role == Qt::FontRole) return Theme::bodyFont();
            if (role == Qt::ForegroundRole) return Theme::secondary().resolve();
            return {};
        case files:
        case size:
            if (role == Qt::DisplayRole)
                return index.column() == files ? QLocale().toString(qlonglong(shoot.files.size()))
                                               : byteSizeText(shoot.bytes());
            if (role == Qt::FontRole) return Theme::digitsFont();
            if (role == Qt::ForegroundRole) return Theme::secondary().resolve();
            return {};
        default:
            if (role == Qt::DisplayRole) return noteText(shoot);
            if (role == Qt::FontRole) return Theme::bodyFont();
            if (role == Qt::ForegroundRole) return Theme::tertiary().resolve();
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid()) return false;
        if (index.column() == use && role == Qt::CheckStateRole) {
            // No signal is sent here: toggled goes through refresh, which ends in contentsChanged
            // and repaints the rows.
            page_.toggled(index.row(), value.toInt() == Qt::Checked);
            return true;
        }
        if (index.column() == name && role == Qt::EditRole) {
            page_.renamed(index.row(), value.toString());
            // The field shows the row's name again, the earlier one when the
            // typed one was empty.
            Q_EMIT dataChanged(index, index);
            return true;
        }
        return false;
    }

    // Needed when rows were added or removed. The view drops its selection on a reset, so
    // mergeSelected and splitSelected set it again afterwards.
    void reset() {
        beginResetModel();
        endResetModel();
    }

    // The same rows, other contents: the selection stays.
    void contentsChanged() {
        // Without rows there is no last cell to name, so nothing is sent.
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
    }

private:
    static QString whenText(const ArchiveShoot& shoot) {
        // Holds no date, one or two: a shoot without a first or last recording time simply adds
        // none, and when no text comes of them the cell stays empty.
        std::vector<Date> dates;
        if (const std::optional<Date> first = shoot.firstRecorded()) dates.push_back(*first);
        if (const std::optional<Date> last = shoot.lastRecorded()) dates.push_back(*last);
        const std::optional<std::string> text = ShootNaming::dateName(dates, Date::now(), UserCalendar::current());
        return text ? QString::fromStdString(*text) : QString();
    }

    QString noteText(const ArchiveShoot& shoot) const {
        if (!shoot.alreadyIn) return {};
        // The names arrive after the page is shown, and may fail to load. Until the id is found
        // the note says only that the shoot is in a project; loadProjectNames repaints once it has
        // them.
        const auto known = page_.projectNames.find(*shoot.alreadyIn);
        return known == page_.projectNames.end() ? QString("in a project")
                                                 : "in " + QString::fromStdString(known->second);
    }

    AddArchivePage& page_;
};

namespace {

QString addTitle(std::size_t chosen) {
    return chosen == 1 ? QString("Add 1 Project") : "Add " + QString::number(chosen) + " Projects";
}

// The key under which a typed name is kept; empty for a shoot without files.
std::string firstFileKey(const ArchiveShoot& shoot) {
    return shoot.files.empty() ? std::string() : shoot.files.front().string();
}

// For example, "/media/card" gives "card" directly, while "/media/card/" has an empty filename and
// gets "card" from its parent path.
QString lastComponent(const std::filesystem::path& root) {
    // A drive's root given with its closing slash still has a name.
    const std::filesystem::path name = root.has_filename() ? root.filename() : root.parent_path().filename();
    return QString::fromStdString(name.string());
}

QPushButton* accessoryButton(const QString& title, QWidget& parent) {
    auto* button = new QPushButton(title, &parent);
    button->setFont(Theme::smallFont());
    // In a dialog a focused auto-default button would take Return for itself; here Return belongs
    // to Add.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ArchiveTable::ArchiveTable(QWidget* parent) : QTableView(parent) {}

void ArchiveTable::keyPressEvent(QKeyEvent* event) {
    // Only the bare key counts, and only while a hook is set; otherwise the key falls through to
    // the view's own handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && onSpace) {
        onSpace();
        return;
    }
    if (event->key() == Qt::Key_M && event->modifiers() == Qt::ControlModifier && onMerge) {
        onMerge();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ArchiveTable::commitEditing() {
    if (!editing()) return;
    // The editors are the viewport's own children; whatever else lives
    // there names no row, and the view passes it over.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Committing comes before closing: it sends the text through setData to renamed, while
        // closing alone would drop what was typed.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

AddArchivePage::AddArchivePage(StudioLink& studio, ArchiveProposal given, QWidget* parent)
    : QWidget(parent), studio(studio), proposal(std::move(given)), shoots(proposal.shoots),
      table(new ArchiveTable(this)), model(new ArchiveShootsModel(*this)), heading(new StatusLine(this)),
      cost(new StatusLine(this)), merge(accessoryButton("Merge", *this)), split(accessoryButton("Split", *this)),
      cancelButton(new QPushButton("Cancel", this)), add(new QPushButton(this)),
      addProjectsCommand([](Studio& service, const NamedShoots& named) { return addProjects(service, named); }) {
    chosen.reserve(shoots.size());
    // Shoots that already belong to a project start unchosen, the others chosen. This also gives
    // chosen its one flag per shoot, which refresh and the model index without checking.
    for (const ArchiveShoot& shoot : shoots) chosen.push_back(!shoot.alreadyIn.has_value());
    buildLayout();
    refresh();
}

AddArchivePage::~AddArchivePage() = default;

void AddArchivePage::buildLayout() {
    setAccessibleName("Add Archive");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    heading->setFont(Theme::largeTitleFont());
    colourLabel(*heading, Theme::text());
    stack->addWidget(heading);

    // The model has to be set before the widths below, because the header has no sections to size
    // until it knows the columns.
    table->setModel(model);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(false);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    // These triggers apply to the whole table, but only the name column carries the editable flag,
    // so only names open an editor.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(24);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView& header = *table->horizontalHeader();
    // The note column takes the width the others leave, so its entry in the list below does not
    // fix its size.
    header.setStretchLastSection(true);
    header.setHighlightSections(false);
    constexpr std::array<int, ArchiveShootsModel::columns> widths{24, 200, 130, 44, 80, 200};
    for (int column = 0; column < ArchiveShootsModel::columns; ++column) {
        header.resizeSection(column, widths[std::size_t(column)]);
        header.setSectionResizeMode(column, QHeaderView::Interactive);
    }
    table->setMinimumHeight(220);
    // The hooks hold the page weakly and do nothing once it is gone.
    table->onSpace = [self = QPointer(this)] {
        if (self) self->toggleSelectedRows();
    };
    table->onMerge = [self = QPointer(this)] {
        if (self) self->mergeSelected();
    };
    stack->addWidget(table, 1);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    tools->addWidget(merge);
    tools->addWidget(split);
    tools->addStretch(1);
    stack->addLayout(tools);
    QObject::connect(merge, &QPushButton::clicked, this, [this] { mergeSelected(); });
    QObject::connect(split, &QPushButton::clicked, this, [this] { splitSelected(); });

    auto* foot = new QHBoxLayout;
    foot->setSpacing(8);
    cost->setFont(Theme::bodyFont());
    colourLabel(*cost, Theme::secondary());
    foot->addWidget(cost, 1, Qt::AlignVCenter);
    foot->addWidget(cancelButton, 0, Qt::AlignVCenter);
    foot->addWidget(add, 0, Qt::AlignVCenter);
    stack->addLayout(foot);
    cancelButton->setAutoDefault(false);
    add->setDefault(true);
    QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    QObject::connect(add, &QPushButton::clicked, this, [this] { addChosen(); });
    // Return adds, except while a name is being typed: there it ends the
    // typing, as leaving the field does.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // The keypad's Enter is a key of its own in Qt, hence two shortcuts. Their context covers
        // the page and its children, so Return pressed elsewhere in the window does not add.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] {
            if (table->editing())
                table->commitEditing();
            else if (add->isEnabled())
                add->click();
        });
    }
}

std::string AddArchivePage::rowName(std::size_t row) const {
    if (row >= shoots.size()) return {};
    const ArchiveShoot& shoot = shoots[row];
    // Typed names hang on the first file, not on the row number, so they stay with their shoot
    // when a merge or split moves the rows below it.
    if (!shoot.files.empty()) {
        const auto typed = names.find(shoot.files.front().string());
        if (typed != names.end()) return typed->second;
    }
    return shoot.name;
}

// Scales the proposal's estimate by the share of bytes chosen, taking the shoots not yet in a
// project as the whole. With 60 GB of such shoots estimated to need 20 GB, choosing 30 GB of them
// gives 30 * 20 / 60 = 10 GB. Choosing shoots already in a project adds to the chosen bytes but
// not to the divisor, so the result can exceed the estimate.
std::int64_t AddArchivePage::bytesNeeded() const {
    std::int64_t chosenBytes = 0;
    std::int64_t total = 0;
    std::int64_t fresh = 0;
    for (std::size_t row = 0; row < shoots.size(); ++row) {
        const std::int64_t bytes = shoots[row].bytes();
        total += bytes;
        if (chosen[row]) chosenBytes += bytes;
        if (!shoots[row].alreadyIn) fresh += bytes;
    }
    if (total < 1) return 0;
    // Worked out in double, since the product of two byte counts could overflow 64 bits. The
    // divisor is at least 1, so an archive whose shoots are all in projects does not divide by
    // zero.
    return static_cast<std::int64_t>(static_cast<double>(chosenBytes) *
                                     static_cast<double>(proposal.studioBytesNeeded) /
                                     static_cast<double>(std::max<std::int64_t>(fresh, 1)));
}

// Brings the widgets in line with the rows and flags. It expects chosen to match shoots in length
// and the view to know the current number of rows.
void AddArchivePage::refresh() {
    heading->setStatus(lastComponent(proposal.root));
    const auto count = static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), true));
    add->setText(addTitle(count));
    // While an add is running, adding_ keeps the button off even if flags are changed in the
    // meantime, so the same shoots are not sent twice.
    add->setEnabled(count != 0 && !adding_);

    QStringList parts{byteSizeText(bytesNeeded()) + " needed"};
    if (proposal.studioBytesFree) parts << byteSizeText(*proposal.studioBytesFree) + " free";
    std::int64_t skipped = 0;
    // The counts are summed over the kinds of skipped file: 2 of one and 1 of another read as 3
    // unreadable files. With a sum of zero the part is left out.
    for (const auto& [kind, files] : proposal.skipped) skipped += files;
    if (skipped > 0)
        parts << QLocale().toString(qlonglong(skipped)) + " unreadable file" + (skipped == 1 ? "" : "s") + " skipped";
    cost->setStatus(parts.join(" · "));
    model->contentsChanged();
}

void AddArchivePage::reloadTable() { model->reset(); }

void AddArchivePage::toggled(int row, bool on) {
    if (row < 0 || std::size_t(row) >= shoots.size()) return;
    chosen[std::size_t(row)] = on;
    refresh();
}

// The view gives selected rows in no useful order, so they are sorted ascending; mergeSelected and
// splitSelected rely on the first being the topmost.
std::vector<int> AddArchivePage::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        if (index.row() >= 0 && std::size_t(index.row()) < shoots.size()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void AddArchivePage::selectOnly(int row) {
    table->selectionModel()->clearSelection();
    const QModelIndex at = model->index(row, ArchiveShootsModel::name);
    // Making the name cell current as well lets keyboard movement and editing go on from this row.
    table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AddArchivePage::toggleSelectedRows() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    // Flags that differ stay different: on, off, on becomes off, on, off. They are flipped
    // directly instead of through toggled, so the page refreshes once and not per row.
    for (const int row : rows) chosen[std::size_t(row)] = !chosen[std::size_t(row)];
    refresh();
}

// Takes the text as typed, without trimming. An unknown row or an empty text changes nothing.
void AddArchivePage::renamed(int row, const QString& text) {
    if (row < 0 || std::size_t(row) >= shoots.size() || text.isEmpty()) return;
    names[firstFileKey(shoots[std::size_t(row)])] = text.toStdString();
}

// Folds the selected rows into the topmost one, which keeps its place and its name as shown. The
// rows need not be neighbours, and with fewer than two nothing happens.
void AddArchivePage::mergeSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.size() < 2) return;
    const Date now = Date::now();
    const UserCalendar calendar = UserCalendar::current();
    ArchiveShoot merged = shoots[std::size_t(rows.front())];
    // Takes over a typed name before the fold, as merged works on shoots and knows nothing of
    // names.
    merged.name = rowName(std::size_t(rows.front()));
    // Merges from top to bottom: with rows 1, 3 and 4 selected, 3 goes into 1 and then 4 into the
    // result.
    for (std::size_t at = 1; at < rows.size(); ++at)
        merged = merged.merged(shoots[std::size_t(rows[at])], now, calendar);
    // Erases from the bottom up so that the smaller row numbers stay right: for 1, 3 and 4,
    // removing 4 and then 3 leaves row 1 where it was. Both lists lose the same rows.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        shoots.erase(shoots.begin() + *row);
        chosen.erase(chosen.begin() + *row);
    }
    shoots.insert(shoots.begin() + rows.front(), std::move(merged));
    // The merged row is chosen even if none of its parts were.
    chosen.insert(chosen.begin() + rows.front(), true);
    // The reset has to come before refresh, which signals changes up to the new last row, and
    // before selectOnly, whose selection it would clear.
    reloadTable();
    refresh();
    selectOnly(rows.front());
}

// Splits only the topmost selected row, and changes nothing when its shoot cannot be divided.
void AddArchivePage::splitSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    const auto row = std::size_t(rows.front());
    std::optional<std::pair<ArchiveShoot, ArchiveShoot>> halves =
        shoots[row].split(Date::now(), UserCalendar::current());
    if (!halves) return;
    // The first half goes on under the name shown so far; the second keeps the one split gave it.
    halves->first.name = rowName(row);
    const bool flag = chosen[row];
    shoots[row] = std::move(halves->first);
    // The second half goes right below the first with the same flag. Splitting row 2 leaves its
    // first half at 2, puts the second at 3 and moves the old row 3 to 4.
    shoots.insert(shoots.begin() + std::ptrdiff_t(row) + 1, std::move(halves->second));
    chosen.insert(chosen.begin() + std::ptrdiff_t(row) + 1, flag);
    // The same row numbers stay selected across the new rows.
    const std::vector<int> kept = rows;
    reloadTable();
    refresh();
    // The reset cleared the selection, so it is built again over whole rows. The table has just
    // grown by one, so the kept numbers are all still valid.
    QItemSelection selection;
    for (const int selected : kept)
        selection.select(model->index(selected, 0), model->index(selected, ArchiveShootsModel::columns - 1));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void AddArchivePage::cancel() {
    if (onDone) onDone();
}

// Collects the chosen rows, has the studio make them into projects, and handles the answer in the
// second callback. With nothing chosen it returns before anything is marked as running.
void AddArchivePage::addChosen() {
    // A name still being typed is the one the editor means.
    table->commitEditing();
    NamedShoots named;
    for (std::size_t row = 0; row < shoots.size(); ++row)
        if (chosen[row]) named.emplace_back(rowName(row), shoots[row].files);
    if (named.empty()) return;
    adding_ = true;
    add->setEnabled(false);

    struct Outcome {
        std::vector<Project> made;
        std::optional<QString> failure;
    };
    // Command and shoots are copied into the call, so the studio's part of the work does not touch
    // the page.
    auto command = addProjectsCommand;
    studio.call(
        *this,
        [command, named](Studio& service) {
            // None when unread: then the projects made cannot be told from
            // the others.
            const std::optional<std::unordered_set<ProjectID>> before = emptyOnFailure([&] {
                std::unordered_set<ProjectID> ids;
                for (const Project& project : projects(service)) ids.insert(project.id);
                // Wrapped in an optional so that a failed read gives none. An empty set would
                // instead mean that there were no projects before, and after a failure all of the
                // studio's projects would count as newly made.
                return std::optional(std::move(ids));
            });
            try {
                return Outcome{command(service, named), std::nullopt};
            } catch (...) {
                Outcome outcome{{}, QString::fromStdString(userMessage(std::current_exception()))};
                // The command keeps what it made before it failed: those
                // projects are the page's to report, not to make again.
                if (before)
                    outcome.made = emptyOnFailure([&] {
                        std::vector<Project> made;
                        for (Project& project : projects(service))
                            if (!before->contains(project.id)) made.push_back(std::move(project));
                        return made;
                    });
                // claimMade walks this list alongside the rows, so it has to be in the order of
                // making; that relies on ids rising as projects are made.
                std::sort(outcome.made.begin(), outcome.made.end(),
                          [](const Project& a, const Project& b) { return a.id.raw < b.id.raw; });
                return outcome;
            }
        },
        [this](Outcome outcome) {
            adding_ = false;
            if (!outcome.failure) {
                // The page is finished: Add stays off until its owner drops it.
                adding_ = true;
                add->setEnabled(false);
                if (onAdded) onAdded(outcome.made);
                // Last on purpose: the owner may drop the page in this call, so nothing after it
                // may use the page.
                if (onDone) onDone();
                return;
            }
            const std::vector<Project> claimed = claimMade(outcome.made);
            // Before the message, because refresh writes the cost line and would overwrite it. It
            // also turns Add on again if chosen rows remain.
            refresh();
            cost->setStatus(*outcome.failure);
            // The projects that were made are reported without onDone, so the page stays open and
            // the remaining rows can be tried again.
            if (!claimed.empty() && onAdded) onAdded(claimed);
        });
}

// Pairs the made projects with the chosen rows from the top down. With A, B and C chosen and A and
// B made, the first two rows are marked as in a project and unchosen, while C stays chosen for the
// next Add.
std::vector<Project> AddArchivePage::claimMade(const std::vector<Project>& made) {
    std::vector<Project> claimed;
    std::size_t next = 0;
    for (std::size_t row = 0; row < shoots.size() && next < made.size(); ++row) {
        // Shoots without files make no project, so they take none.
        if (!chosen[row] || shoots[row].files.empty()) continue;
        // A different name means the two lists no longer line up. Stopping here leaves the
        // remaining rows chosen rather than tying one to the wrong project.
        if (made[next].name != rowName(row)) break;
        shoots[row].alreadyIn = made[next].id;
        chosen[row] = false;
        projectNames[made[next].id] = made[next].name;
        claimed.push_back(made[next]);
        ++next;
    }
    return claimed;
}

void AddArchivePage::loadProjectNames() {
    studio.call(
        *this,
        [](Studio& service) {
            // A failed read gives an empty map, which then replaces the earlier names; the notes
            // fall back to their general wording.
            return emptyOnFailure([&] {
                std::unordered_map<ProjectID, std::string> read;
                for (const Project& project : projects(service)) read[project.id] = project.name;
                return read;
            });
        },
        [this](std::unordered_map<ProjectID, std::string> read) {
            projectNames = std::move(read);
            model->contentsChanged();
        });
}

void AddArchivePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored. Only a show asked for by the program reads the names again.
    if (!event->spontaneous()) loadProjectNames();
}

} // namespace tarnix
