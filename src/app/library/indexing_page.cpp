/*
 * Shows how far the indexing of clips has come, as a summary, a progress bar and a table of clips
 * in groups. A timer reads a fresh report through the studio every three seconds; the answer is
 * stored and the whole page is drawn again from it. Choosing a filter or folding a group redraws
 * from the stored report without a new read. Pausing, retrying and moving clips go to the studio
 * and then ask for a refresh. A generation number keeps answers from before a stop off the page.
 */
#include "app/library/indexing_page.h"

#include <QAction>
#include <QCollator>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/kit/block_action.h"
#include "app/kit/file_manager.h"
#include "app/kit/library_readings.h"
#include "app/kit/project_titles.h"
#include "app/kit/responder_chain.h"
#include "app/kit/segmented_control.h"
#include "app/kit/theme.h"
#include "app/pieces/empty_state_view.h"
#include "core/footage/clip_access.h"
#include "core/footage/existing_footage.h"
#include "core/footage/move_clips.h"
#include "core/indexing/failed_clips.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"

namespace tarnix {

namespace {

// The bar's steps while it shows a value.
constexpr int barSteps = 1000;

struct ColumnSpec {
    int width;
};
// In the order of the columns. The last section stretches, so its 240 is only a starting width.
constexpr ColumnSpec columnWidths[indexingColumnCount] = {{220}, {140}, {110}, {60}, {64}, {64}, {56}, {64}, {240}};

// What one refresh reads: the report, and the projects' names, which count
// as none when they cannot be read.
struct Reading {
    IndexingReport report;
    std::vector<Project> projects;
    // Only the start of each span is used, as the date that goes into a project's name text.
    std::unordered_map<ProjectID, ShootSpan> spans;
};

QLabel* titleLabel(QWidget& parent) {
    auto* title = new QLabel("Indexing", &parent);
    QFont font = Theme::largeTitleFont();
    font.setPointSizeF(26);
    font.setWeight(QFont::Bold);
    title->setFont(font);
    return title;
}

// Runs the item's callback with the page still there; a menu outliving its
// page does nothing.
void addItem(QMenu& menu, const QString& title, bool enabled, std::function<void()> run) {
    QAction* item = menu.addAction(title);
    item->setEnabled(enabled);
    new BlockAction(*item, std::move(run));
}

} // namespace

// The order of the build steps matters: the heading lays out controls that are already set up, and
// the content takes over the heading and the table.
IndexingPage::IndexingPage(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), summary(new QLabel(this)), bar(new QProgressBar(this)),
      pause(new QPushButton("Pause", this)), retry(new QPushButton("Try Again", this)),
      show(new SegmentedControl({"All", "Not Done", "Failed"}, 0, this)), table(new QTableView(this)),
      model(new IndexingModel(this)), empty(new EmptyStateView(this)), timer_(new QTimer(this)) {
    buildControls();
    QLayout* heading = buildHeading();
    buildTable();
    buildContent(heading);
    // In milliseconds. The timer is only set up here; start sets it going.
    timer_->setInterval(3000);
    QObject::connect(timer_, &QTimer::timeout, this, [page = QPointer<IndexingPage>(this)] {
        if (page) page->refresh();
    });
}

void IndexingPage::buildControls() {
    summary->setObjectName("indexingSummary");
    summary->setTextFormat(Qt::PlainText);
    summary->setFont(Theme::digitsFont());
    {
        QPalette palette = summary->palette();
        palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
        summary->setPalette(palette);
    }
    // Until the first report the bar only shows activity.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    pause->hide();
    retry->hide();
    QObject::connect(pause, &QPushButton::clicked, this, [this] { togglePause(); });
    QObject::connect(retry, &QPushButton::clicked, this, [this] { tryAgain(); });
    show->setAccessibleName("Show");
    show->setSelectedSegment(0);
    // Filters the report at hand again; before the first report this does nothing.
    show->onChosen = [this](int) { reload(); };
}

// The layout returned has no parent yet. Once it is added to the content, Qt moves its widgets
// from the page to the content widget.
QLayout* IndexingPage::buildHeading() {
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(titleLabel(*this), 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    titleRow->addWidget(retry, 0, Qt::AlignBaseline);
    titleRow->addWidget(pause, 0, Qt::AlignBaseline);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->addWidget(summary, 0, Qt::AlignVCenter);
    summaryRow->addStretch(1);
    summaryRow->addWidget(show, 0, Qt::AlignVCenter);
    // 4 between the title and the summary.
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(4);
    heading->addLayout(titleRow);
    heading->addLayout(summaryRow);
    return heading;
}

void IndexingPage::buildTable() {
    table->setModel(model);
    // The table owns the delegate as its parent, since setItemDelegate doesn't take ownership.
    table->setItemDelegate(new IndexingDelegate(table));
    table->setAccessibleName("Clips");
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalHeader()->hide();
    // Fixed rows keep a hundred thousand of them cheap to lay out.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(26);
    table->horizontalHeader()->setMinimumSectionSize(40);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < indexingColumnCount; ++column)
        table->setColumnWidth(column, columnWidths[column].width);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) { openMenu(at); });
    QObject::connect(table, &QTableView::clicked, this, [this](const QModelIndex& index) { rowClicked(index.row()); });
}

void IndexingPage::buildContent(QLayout* heading) {
    // 10 between the rows of the page.
    content_ = new QWidget;
    auto* page = new QVBoxLayout(content_);
    page->setContentsMargins(32, 24, 32, 16);
    page->setSpacing(10);
    page->addLayout(heading);
    page->addWidget(bar);
    page->addWidget(table, 1);

    empty->setParent(content_);
    empty->hide();
    empty->onChooseFolder = [] { ResponderChain::sendAction("addMedia"); };
    empty->onDrop = [this](const QList<QUrl>& files) {
        if (onDropMedia) onDropMedia(files);
    };
    // Kept over the table, edge to edge.
    table->installEventFilter(this);
}

IndexingPage::~IndexingPage() {
    // Once loaded, the content is a child of the page and goes with it.
    if (!loaded_) delete content_;
}

// Puts the content into the page on first need. Showing, starting and applying a report all come
// through here, in whatever order they happen, and only the first call has an effect.
void IndexingPage::loadView() {
    if (loaded_) return;
    loaded_ = true;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(content_);
    content_->show();
}

void IndexingPage::showEvent(QShowEvent* event) {
    loadView();
    QWidget::showEvent(event);
}

// Only watches: the event still goes on to the table.
bool IndexingPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        empty->setGeometry(table->geometry());
    return QWidget::eventFilter(watched, event);
}

// The table is made invisible by an opacity effect, so having no effect means it can be seen.
bool IndexingPage::tableOpaque() const { return table->graphicsEffect() == nullptr; }

// Refreshes at once because the first tick comes only after a full interval.
void IndexingPage::start() {
    loadView();
    refresh();
    timer_->start();
}

void IndexingPage::stop() {
    timer_->stop();
    // The answer of a refresh under way now finds itself outdated.
    ++generation_;
    // Cleared here because the outdated answer returns before clearing it, and a later start could
    // then never read again. For example, a read begun as generation 5 finds 6 after the stop and
    // is dropped, while the next start reads as 7.
    reading_ = false;
}

bool IndexingPage::started() const { return timer_->isActive(); }

// One read at a time: a call during a read returns at once, so slow reads don't pile up behind the
// timer. While the timer runs, a later tick picks up what such a call would have shown.
void IndexingPage::refresh() {
    if (reading_) return;
    reading_ = true;
    const std::uint64_t generation = ++generation_;
    studio.call(
        *this,
        [](Studio& service) {
            // Only a failure of the report fails the whole read; the two reads below fall back to
            // empty.
            Reading read{indexing(service, std::nullopt), {}, {}};
            read.projects = emptyOnFailure([&] { return projects(service); });
            read.spans = emptyOnFailure([&] { return shootSpans(service); });
            return read;
        },
        [this, generation](Reading read) {
            if (generation != generation_) return;
            reading_ = false;
            std::unordered_map<ProjectID, Date> dates;
            for (const auto& [project, span] : read.spans) dates.emplace(project, span.start);
            apply(std::move(read.report), projectDetailText(read.projects, dates));
        },
        [this, generation](const QString&) {
            // Nothing changes; the next tick tries again.
            if (generation == generation_) reading_ = false;
        });
}

// Replaces the report and the names together before redrawing, so the rows and the menu use names
// from the same read.
void IndexingPage::apply(IndexingReport report, std::unordered_map<ProjectID, QString> names) {
    loadView();
    report_ = std::move(report);
    names_ = std::move(names);
    reload();
}

// Redraws everything from the stored report, the chosen filter and the folding of the indexed
// group. Does nothing until a first report is there.
void IndexingPage::reload() {
    if (!report_) return;
    const IndexingReport& report = *report_;
    const IndexingCounts& counts = report.counts;
    const std::int64_t left = counts.clips - counts.indexed;
    const int filter = show->selectedSegment();

    summary->setText(indexingSummaryText(report));
    // Ends the busy display that the bar has had since construction.
    bar->setRange(0, barSteps);
    // With 3 of 8 clips indexed this gives 0.375 of 1000, so 375. No clips count as full, which
    // avoids a division by zero.
    bar->setValue(counts.clips < 1 ? barSteps
                                   : static_cast<int>(double(counts.indexed) / double(counts.clips) * barSteps));
    bar->setVisible(left != 0);
    pause->setText(report.paused ? "Resume" : "Pause");
    // Stays visible while paused even with nothing left, or there would be no way to resume.
    pause->setVisible(left != 0 || report.paused);
    retry->setVisible(counts.failed != 0);
    table->setColumnHidden(int(IndexingColumn::faces), !report.facesEnabled);

    // Resetting the model clears the selection, so the row number is kept and selected again at
    // the end if the new rows reach that far.
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    const int selectedRow = selected.isEmpty() ? -1 : selected.front().row();
    std::vector<Row> rows = indexingRows(report.clips, filter, showIndexed_);
    // Asked before the rows are moved into the model.
    const bool nothing = rows.empty();
    // Spans belong to the view and go by row number. Left in place, the span of an old header
    // could stretch over a clip that now has its row.
    table->clearSpans();
    model->reset(std::move(rows), &report, &names_, showIndexed_);
    // Read back from the model, as the local list has been moved away.
    const std::vector<Row>& shown = model->rows();
    for (std::size_t index = 0; index < shown.size(); ++index)
        if (shown[index].kind == Row::Kind::header) table->setSpan(int(index), 0, 1, indexingColumnCount);

    // Having no clips at all goes before an empty filter result, so the first run invites adding
    // media whichever segment is chosen. Segment 2 is "Failed".
    if (counts.clips == 0) {
        empty->setState(EmptyStateView::FirstRun{});
    } else if (nothing) {
        empty->setState(EmptyStateView::Message{filter == 2 ? "Nothing failed" : "Nothing waiting to index"});
    }
    const bool showEmpty = counts.clips == 0 || nothing;
    if (showEmpty) {
        empty->setGeometry(table->geometry());
        empty->show();
        empty->raise();
        // Made transparent instead of hidden: a hidden table would lose its place in the layout,
        // and the empty state takes its geometry from there. The check keeps one effect in place
        // over repeated refreshes.
        if (table->graphicsEffect() == nullptr) {
            auto* clear = new QGraphicsOpacityEffect(table);
            clear->setOpacity(0);
            table->setGraphicsEffect(clear);
        }
    } else {
        empty->hide();
        // Also deletes the effect, which the table owns.
        table->setGraphicsEffect(nullptr);
    }

    if (selectedRow >= 0 && selectedRow < model->rowCount())
        table->selectionModel()->select(model->index(selectedRow, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void IndexingPage::togglePause() {
    // The opposite of what the last report said; without a report it asks for a pause.
    const bool paused = !report_ || !report_->paused;
    // Refreshes on failure too, so that the button goes back to showing the state the studio
    // reports.
    studio.call(
        *this, [paused](Studio& service) { setIndexingPaused(service, paused); }, [this] { refresh(); },
        [this](const QString&) { refresh(); });
}

// Names no clips, where retryClip below passes a list of one.
void IndexingPage::tryAgain() {
    studio.call(
        *this, [](Studio& service) { return retryFailed(service, std::nullopt); }, [this](std::int64_t) { refresh(); },
        [this](const QString&) { refresh(); });
}

void IndexingPage::retryClip(ClipID clip) {
    studio.call(
        *this, [clip](Studio& service) { return retryFailed(service, std::vector<ClipID>{clip}); },
        [this](std::int64_t) { refresh(); }, [this](const QString&) { refresh(); });
}

void IndexingPage::moveClip(ClipID clip, ProjectID project) {
    studio.call(
        *this, [clip, project](Studio& service) { return moveClips(service, {clip}, project); },
        [this](std::int64_t) { refresh(); }, [this](const QString&) { refresh(); });
}

void IndexingPage::showInCull(const IndexingClip& clip) {
    // Without a query for the file name, or without an owner listening, nothing happens.
    const std::optional<QString> query = showInCullQuery(clip.filename);
    if (query && onSearch) onSearch(clip.project, *query);
}

// Looks the clip up again by its id, because opening needs the studio's own record and not the
// row's. If the clip has left the project, its file is missing or the call fails, nothing is
// revealed.
void IndexingPage::showInFileManager(const IndexingClip& clip) {
    studio.call(
        *this,
        [project = clip.project, id = clip.clip](Studio& service) -> std::optional<QString> {
            for (const Clip& candidate : clipsIn(service, project)) {
                if (candidate.id != id) continue;
                const ClipAccess::Scoped opened = service.access->open(candidate);
                std::error_code error;
                // With the error code, a check that fails counts as a missing file instead of
                // throwing.
                const bool there = std::filesystem::exists(opened.url, error);
                // Scoped access has to be given back on both ways out, so it ends before the
                // result is looked at.
                if (opened.scoped) opened.stop();
                if (!there) return std::nullopt;
                return QString::fromStdString(opened.url.string());
            }
            return std::nullopt;
        },
        [](const std::optional<QString>& path) {
            if (path) FileManager::reveal(*path);
        },
        [](const QString&) {});
}

// Only the header of the indexed group reacts, folding or unfolding its clips; clicks on clips and
// on other headers end here.
void IndexingPage::rowClicked(int row) {
    const Row* clicked = model->row(row);
    if (clicked == nullptr || clicked->kind != Row::Kind::header || clicked->group != IndexingGroup::indexed) return;
    showIndexed_ = !showIndexed_;
    reload();
}

// Fills the menu anew for the clip in the row. For a header or for no row it leaves the menu
// empty, which openMenu takes as a sign not to show it.
void IndexingPage::fillMenu(QMenu& menu, int row) {
    menu.clear();
    const IndexingClip* found = model->clipAt(row);
    if (found == nullptr) return;
    // A copy, because a refresh while the menu is open resets the model that the pointer leads
    // into.
    const IndexingClip clip = *found;
    const QPointer<IndexingPage> page(this);
    if (clip.group == IndexingGroup::failed)
        addItem(menu, "Try Again", true, [page, id = clip.clip] {
            if (page) page->retryClip(id);
        });
    addItem(menu, "Relink Media\u2026", true, [] { ResponderChain::sendAction("relinkMedia"); });
    menu.addSeparator();
    // Offered only for an indexed clip whose file name yields a query, the same query that
    // showInCull uses.
    const bool cullable = clip.group == IndexingGroup::indexed && showInCullQuery(clip.filename).has_value();
    addItem(menu, "Show in Cull", cullable, [page, clip] {
        if (page) page->showInCull(clip);
    });
    // A clip without a drive counts as reachable; only a drive known to be disconnected disables
    // the item.
    addItem(menu, "Show in File Manager", !clip.drive || clip.drive->connected, [page, clip] {
        if (page) page->showInFileManager(clip);
    });
    // The projects the clip could move to, which leaves out its own. The names come from an
    // unordered map, so they need sorting below.
    std::vector<std::pair<ProjectID, QString>> others;
    for (const auto& [project, name] : names_)
        if (project != clip.project) others.emplace_back(project, name);
    if (others.empty()) return;
    QCollator collator;
    // Compares runs of digits as numbers, so "Shoot 2" comes before "Shoot 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(others.begin(), others.end(), [&](const auto& a, const auto& b) {
        const int order = collator.compare(a.second, b.second);
        // Names that compare equal, such as "Beach" and "beach", are ordered by id, so the menu
        // keeps the same order each time.
        return order != 0 ? order < 0 : a.first.raw < b.first.raw;
    });
    menu.addSeparator();
    QMenu* move = menu.addMenu("Move to Project");
    for (const auto& [project, name] : others)
        addItem(*move, name, true, [page, id = clip.clip, project = project] {
            if (page) page->moveClip(id, project);
        });
}

void IndexingPage::openMenu(const QPoint& at) {
    QMenu menu(this);
    // The point is in the viewport's coordinates, which rowAt expects and which are mapped to the
    // screen from the viewport below. Beneath the last row rowAt gives -1.
    fillMenu(menu, table->rowAt(at.y()));
    if (!menu.isEmpty()) menu.exec(table->viewport()->mapToGlobal(at));
}

} // namespace tarnix
