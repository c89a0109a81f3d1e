/*
 * Turns one indexing report into the indexing table's rows, cell contents and painting, plus the
 * summary line and the search text for a clip. indexingRows sorts clip positions into groups, and
 * IndexingModel::reset takes those rows with pointers to the report and names they refer to. Each
 * cell is then answered on demand: data() finds the row, sends headers to headerRowData and clips
 * to clipData, and IndexingDelegate picks its drawing by the roles that come back valid. Rows hold
 * positions, not clips, so rows and report must match and the report must stay alive until the
 * next reset.
 */
#include "app/library/indexing_table.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/kit/locale_text.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "app/library/duration_text.h"
#include "core/search/query_parser.h"
#include "domain/search/attribute.h"
#include "domain/search/filter_predicate.h"

namespace tarnix {

namespace {

struct StageLook {
    const char* symbol;
    // A function rather than a colour, so the tint is looked up in the theme when the symbol is
    // drawn.
    const ThemeColor& (*tint)();
    const char* word;
};

StageLook lookOf(StageStatus status) {
    switch (status) {
    case StageStatus::done:
        return {"checkmark", &Theme::secondary, "done"};
    case StageStatus::queued:
        return {"circle.dotted", &Theme::tertiary, "queued"};
    case StageStatus::working:
        return {"circle.lefthalf.filled", &Theme::accent, "in progress"};
    case StageStatus::failed:
        return {"exclamationmark.triangle.fill", &Theme::red, "failed"};
    }
    // Reached only by a value outside the enum, which then looks like a finished stage.
    return {"checkmark", &Theme::secondary, "done"};
}

const char* stageName(IndexingColumn column) {
    switch (column) {
    case IndexingColumn::pictures:
        return "Pictures";
    case IndexingColumn::speech:
        return "Speech";
    case IndexingColumn::faces:
        return "Faces";
    default:
        return "Preview";
    }
}

// Returns a reference into the clip, so it lives no longer than the clip. Columns that are not
// stages fall to the preview; clipData asks isStage first.
const std::optional<StageStatus>& stageOf(const IndexingClip& clip, IndexingColumn column) {
    switch (column) {
    case IndexingColumn::pictures:
        return clip.pictures;
    case IndexingColumn::speech:
        return clip.speech;
    case IndexingColumn::faces:
        return clip.faces;
    default:
        return clip.preview;
    }
}

// A stage that waits, for the clip's file or for room on the disk, is
// neither queued to run soon nor running.
constexpr StageLook waitingLook{"hourglass", &Theme::tertiary, "waiting"};

// An empty optional equals neither value, so a stage the clip does not have never counts as
// unfinished.
bool isUnfinished(const std::optional<StageStatus>& status) {
    return status == StageStatus::queued || status == StageStatus::working;
}

bool isStage(IndexingColumn column) {
    return column == IndexingColumn::pictures || column == IndexingColumn::speech || column == IndexingColumn::faces ||
           column == IndexingColumn::preview;
}

// The fraction the status cell draws, for a clip being worked on here.
std::optional<double> shownFraction(const IndexingClip& clip) {
    // A failed clip shows its reason and a clip outside "Now" is not being worked on, so neither
    // gets a bar. The next line tests for presence, not size: a decoded fraction of 0.0 still wins
    // over a checkpoint of 0.4.
    if (clip.reason || clip.group != IndexingGroup::now) return std::nullopt;
    if (clip.decoded) return clip.decoded;
    return clip.checkpoint;
}

} // namespace

// The first match wins, from the clip's own trouble to the studio's. A clip with a failure reason
// returns at once, which leaves the status cell and its tooltip free to show that reason instead.
std::optional<QString> waitingReason(const IndexingClip& clip, const IndexingReport& report) {
    if (clip.reason) return std::nullopt;
    if (clip.group == IndexingGroup::offline) return QString::fromStdString(clip.filename) + " is offline";
    if (clip.copying) return QString::fromStdString(clip.filename) + " is being copied";
    if (clip.changed) return QString::fromStdString(*clip.changed);
    // A pause silences only the studio-wide reason; the offline, copying and changed reasons above
    // still hold while paused.
    if (!report.progress.waiting || report.paused) return std::nullopt;
    // While the studio takes no writes every stage left holds back, and a
    // stage that had begun waits too.
    for (const std::optional<StageStatus>* stage : {&clip.pictures, &clip.speech, &clip.faces, &clip.preview})
        if (isUnfinished(*stage)) return QString::fromStdString(*report.progress.waiting);
    return std::nullopt;
}

namespace {

// The header's count is the whole group even when withClips is false, so a folded "Indexed" still
// tells how many clips it holds.
void appendGroup(std::vector<IndexingTableRow>& rows, const std::vector<std::size_t>& members, const QString& title,
                 IndexingGroup group, bool withClips) {
    if (members.empty()) return;
    rows.push_back({IndexingTableRow::Kind::header, title, std::int64_t(members.size()), group, 0});
    if (!withClips) return;
    for (const std::size_t clip : members) rows.push_back({IndexingTableRow::Kind::clip, {}, 0, group, clip});
}

} // namespace

// One pass sorts the clips' positions, then the groups are written out in display order. Within a
// group the clips keep the report's order.
std::vector<IndexingTableRow> indexingRows(const std::vector<IndexingClip>& clips, int filter, bool showIndexed) {
    // Indexed by the group's enum value, so each value must stay below five. The offline slot
    // stays empty, as those clips go to the map below.
    std::array<std::vector<std::size_t>, 5> groups;
    // Keyed by the drive's name in plain code order, not the locale's.
    std::map<std::string, std::vector<std::size_t>> offline;
    for (std::size_t index = 0; index < clips.size(); ++index) {
        const IndexingClip& clip = clips[index];
        if (clip.group == IndexingGroup::offline)
            offline[clip.drive ? clip.drive->name : std::string("Not connected")].push_back(index);
        else
            groups[std::size_t(clip.group)].push_back(index);
    }
    std::vector<IndexingTableRow> rows;
    // An upper bound: each clip gives at most one row, each drive one header, and four is for
    // "Now", "Up Next", "Failed" and "Indexed".
    rows.reserve(clips.size() + offline.size() + 4);
    if (filter == 0 || filter == 1) {
        appendGroup(rows, groups[std::size_t(IndexingGroup::now)], "Now", IndexingGroup::now, true);
        appendGroup(rows, groups[std::size_t(IndexingGroup::next)], "Up Next", IndexingGroup::next, true);
        for (const auto& [drive, members] : offline)
            appendGroup(rows, members, QString::fromStdString(drive), IndexingGroup::offline, true);
    }
    // Outside the filter checks, because failed clips belong to all three filters; under "Failed"
    // this is the only group added.
    appendGroup(rows, groups[std::size_t(IndexingGroup::failed)], "Failed", IndexingGroup::failed, true);
    if (filter == 0) {
        const std::vector<std::size_t>& indexed = groups[std::size_t(IndexingGroup::indexed)];
        appendGroup(rows, indexed, "Indexed", IndexingGroup::indexed, showIndexed);
        // Folded, the group still shows the clips whose files changed under
        // the user's work: they wait for the user's reindex.
        if (!showIndexed)
            for (const std::size_t clip : indexed)
                if (clips[clip].changed)
                    rows.push_back({IndexingTableRow::Kind::clip, {}, 0, IndexingGroup::indexed, clip});
    }
    return rows;
}

// Under 90 seconds the minutes are rounded up with a floor of one: 0 and 60 give "1 min", 61 gives
// "2 min". Up to an hour it is the whole minutes plus one: 290 gives 4 + 1, "5 min", and 3599
// gives "60 min". From an hour on both parts are cut down: 5400 gives "1 h 30 min".
QString remainingTimeText(double seconds) {
    if (seconds < 90) {
        const double whole = std::floor(seconds / 60);
        long minutes = static_cast<long>(whole) + (seconds != whole * 60 ? 1 : 0);
        return QString::number(std::max(minutes, 1L)) + " min";
    }
    if (seconds < 3600) return QString::number(static_cast<long long>(std::floor(seconds / 60)) + 1) + " min";
    const long long hours = static_cast<long long>(std::floor(seconds / 3600));
    const long long minutes = static_cast<long long>(std::floor((seconds - double(hours) * 3600) / 60));
    return QString::number(hours) + " h " + QString::number(minutes) + " min";
}

QString indexingSummaryText(const IndexingReport& report) {
    const IndexingCounts& counts = report.counts;
    // Clips not yet indexed, failed ones included; at zero neither a waiting reason nor a time is
    // written.
    const std::int64_t left = counts.clips - counts.indexed;
    QString text;
    if (counts.clips == 0)
        text = "";
    else if (counts.indexed == counts.clips)
        text = "All " + localeCount(counts.clips) + " clips indexed";
    else
        text = localeCount(counts.indexed) + " of " + localeCount(counts.clips) + " indexed";
    // At most one of these is added. A pause hides the waiting reason, and either hides the time
    // left, which would mean little while nothing moves.
    if (report.paused)
        text += " \u00B7 Paused";
    else if (report.progress.waiting && left > 0)
        text += " \u00B7 " + QString::fromStdString(*report.progress.waiting);
    else if (left > 0 && counts.secondsLeft > 0)
        text += " \u00B7 about " + remainingTimeText(counts.secondsLeft) + " left";
    // Counted from the clips themselves, and only those that have a preview stage. With 12 such
    // clips and 2 done the line ends "offline copies 2 of 12"; once all are done, or none has the
    // stage, nothing is added.
    std::int64_t previews = 0;
    std::int64_t done = 0;
    for (const IndexingClip& clip : report.clips) {
        if (!clip.preview) continue;
        ++previews;
        if (*clip.preview == StageStatus::done) ++done;
    }
    if (done < previews) text += " \u00B7 offline copies " + localeCount(done) + " of " + localeCount(previews);
    return text;
}

std::optional<QString> showInCullQuery(const std::string& filename) {
    // The clip attribute's value: the name up to its last point, a leading
    // point being part of the name.
    const std::size_t dot = filename.rfind('.');
    // "A001.mov" gives "A001", "a.b.mov" gives "a.b", and ".hidden" stays whole because its point
    // is at place 0.
    const std::string name = dot == std::string::npos || dot == 0 ? filename : filename.substr(0, dot);
    // The query language has no escape yet: such a name would be cut into
    // several values or end its quotes early, and so find other clips.
    if (name.empty() || name.find_first_of(",\"") != std::string::npos) return std::nullopt;
    return QString::fromStdString(QueryParser::predicateText(FilterPredicate(std::string(Attribute::clip), name)));
}

IndexingModel::IndexingModel(QObject* parent) : QAbstractTableModel(parent) {
    // The pixmaps are made once here and handed out by clipData for each cell. The status value is
    // the array index, so it must stay below the four places of symbols_.
    for (const StageStatus status : allStageStatuses) {
        const StageLook look = lookOf(status);
        symbols_[std::size_t(status)] = systemSymbol(look.symbol, 14, look.tint().resolve());
    }
    waitingSymbol_ = systemSymbol(waitingLook.symbol, 14, waitingLook.tint().resolve());
}

void IndexingModel::reset(std::vector<IndexingTableRow> rows, const IndexingReport* report,
                          const std::unordered_map<ProjectID, QString>* names, bool showIndexed) {
    // Rows, report and names change together between the two reset calls, so a view never reads
    // new rows against an old report. showIndexed only picks the header's triangle; the rows must
    // already be built with the same flag.
    beginResetModel();
    rows_ = std::move(rows);
    report_ = report;
    names_ = names;
    showIndexed_ = showIndexed;
    endResetModel();
}

// The pointer leads into rows_ and is good only until the next reset.
const IndexingTableRow* IndexingModel::row(int index) const {
    if (index < 0 || std::size_t(index) >= rows_.size()) return nullptr;
    return &rows_[std::size_t(index)];
}

const IndexingClip* IndexingModel::clipAt(int index) const {
    const IndexingTableRow* found = row(index);
    if (found == nullptr || found->kind != IndexingTableRow::Kind::clip || report_ == nullptr) return nullptr;
    // Guards against a position beyond the report's list, in which case the row's cells come out
    // blank.
    if (found->clip >= report_->clips.size()) return nullptr;
    return &report_->clips[found->clip];
}

int IndexingModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows, so a valid parent has none. columnCount
    // does the same.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int IndexingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : indexingColumnCount; }

Qt::ItemFlags IndexingModel::flags(const QModelIndex& index) const {
    const IndexingTableRow* found = row(index.row());
    if (found == nullptr) return Qt::NoItemFlags;
    // Enabled but not selectable, so a header can still take the click that opens or closes
    // "Indexed".
    if (found->kind == IndexingTableRow::Kind::header) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant IndexingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // One title for each IndexingColumn in the enum's order, the status column's being blank. A
    // new column needs an entry here and a higher indexingColumnCount.
    static const char* const titles[] = {"Clip",   "Project", "Drive",   "Length", "Pictures",
                                         "Speech", "Faces",   "Preview", ""};
    if (orientation != Qt::Horizontal || section < 0 || section >= indexingColumnCount) return {};
    if (role == Qt::DisplayRole) return QString(titles[section]);
    if (role == Qt::TextAlignmentRole && isStage(IndexingColumn(section))) return int(Qt::AlignCenter);
    return {};
}

QVariant IndexingModel::data(const QModelIndex& index, int role) const {
    const IndexingTableRow* found = row(index.row());
    if (found == nullptr || index.column() < 0 || index.column() >= indexingColumnCount) return {};
    // Answered for every column before the split, because the delegate asks it of whichever cell
    // it paints, not just the first.
    if (role == headerRole) return found->kind == IndexingTableRow::Kind::header;
    if (found->kind == IndexingTableRow::Kind::header) return headerRowData(*found, index, role);
    const IndexingClip* clip = clipAt(index.row());
    if (clip == nullptr) return {};
    return clipData(*clip, IndexingColumn(index.column()), role);
}

QVariant IndexingModel::headerRowData(const IndexingTableRow& header, const QModelIndex& index, int role) const {
    // The header spans the table from its first column.
    if (index.column() != 0) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QString mark;
        if (header.group == IndexingGroup::indexed) mark = showIndexed_ ? "\u25BE " : "\u25B8 ";
        return mark + header.title + "  " + localeCount(header.count);
    }
    case Qt::ForegroundRole:
        return Theme::secondary().resolve();
    case Qt::FontRole:
        return Theme::smallTitleFont();
    default:
        return {};
    }
}

// The order of the checks matters. Stage cells return first and keep their own tooltip, the
// waiting tooltip then covers the other columns, and only after that does each column answer for
// itself.
QVariant IndexingModel::clipData(const IndexingClip& clip, IndexingColumn column, int role) const {
    const std::optional<QString> waiting = report_ != nullptr ? waitingReason(clip, *report_) : std::nullopt;
    if (isStage(column)) {
        const std::optional<StageStatus>& status = stageOf(clip, column);
        if (!status) return {};
        // Only unfinished stages turn to the hourglass. An offline clip with pictures done and
        // speech queued shows a checkmark and then an hourglass.
        const bool waits = waiting && isUnfinished(status);
        if (role == Qt::DecorationRole) return waits ? waitingSymbol_ : symbols_[std::size_t(*status)];
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole)
            return QString(stageName(column)) + ": " + (waits ? waitingLook.word : lookOf(*status).word);
        return {};
    }
    // A clip that waits says why wherever the pointer rests on its row, its
    // stage cells aside.
    if (role == Qt::ToolTipRole && waiting) return *waiting;
    // Every text cell is a label in the system font; the length's digits
    // keep their own font.
    if (role == Qt::FontRole && column != IndexingColumn::length) return Theme::bodyFont();
    switch (column) {
    case IndexingColumn::clip:
        if (role == Qt::DisplayRole) return QString::fromStdString(clip.filename);
        if (role == Qt::ForegroundRole) return Theme::text().resolve();
        return {};
    case IndexingColumn::project:
        if (role == Qt::DisplayRole) {
            // A project missing from the names gives an empty cell rather than its id.
            if (names_ == nullptr) return QString();
            const auto name = names_->find(clip.project);
            return name == names_->end() ? QString() : name->second;
        }
        if (role == Qt::ForegroundRole) return Theme::secondary().resolve();
        return {};
    case IndexingColumn::drive:
        if (role == Qt::DisplayRole) return clip.drive ? QString::fromStdString(clip.drive->name) : QString();
        if (role == Qt::ForegroundRole)
            return (clip.drive && !clip.drive->connected ? Theme::tertiary() : Theme::secondary()).resolve();
        return {};
    case IndexingColumn::length:
        // A clip never read has no length to show, not a minute.
        if (role == Qt::DisplayRole) return clip.duration > 0 ? durationText(clip.duration) : QString();
        if (role == Qt::ForegroundRole) return Theme::secondary().resolve();
        if (role == Qt::FontRole) return Theme::digitsFont();
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case IndexingColumn::status: {
        // The status cell shows one thing, by rank: the failure reason, the wait, the progress
        // bar, then a claim by another process.
        if (clip.reason) {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(*clip.reason);
            if (role == Qt::ForegroundRole) return Theme::red().resolve();
            return {};
        }
        if (waiting) {
            if (role == Qt::DisplayRole) return *waiting;
            if (role == Qt::ForegroundRole) return Theme::secondary().resolve();
            return {};
        }
        if (const std::optional<double> fraction = shownFraction(clip)) {
            // Clamped so that the bar cannot run past its track. The spoken percentage is cut, not
            // rounded: 0.996 reads as 99 percent, and 100 is kept for a full bar. DisplayRole
            // stays empty, leaving the cell to the bar.
            const double shown = std::clamp(*fraction, 0.0, 1.0);
            if (role == progressRole) return shown;
            if (role == Qt::AccessibleTextRole)
                return QString::number(static_cast<long long>(std::trunc(shown * 100))) + " percent";
            return {};
        }
        const bool elsewhere = clip.claim == IndexingClaim::otherProcess;
        if (role == Qt::DisplayRole) return elsewhere ? QString("In another window or tarnix-cli") : QString();
        if (role == Qt::ForegroundRole) return (elsewhere ? Theme::secondary() : Theme::text()).resolve();
        return {};
    }
    default:
        return {};
    }
}

// Takes one of four paths: header text, centred symbol, progress bar, or the base class's plain
// text. The model gives a decoration only in stage columns and a fraction only in the status
// column, so the two never compete.
void IndexingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect cell = option.rect;
    if (index.data(IndexingModel::headerRole).toBool()) {
        painter->save();
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    const QVariant symbol = index.data(Qt::DecorationRole);
    const QVariant fraction = index.data(IndexingModel::progressRole);
    if (symbol.isValid() || fraction.isValid()) {
        // The row's background and selection alone; the content is drawn
        // here.
        QStyleOptionViewItem background = option;
        // This fills the option from the model, symbol included, so icon and text must be cleared
        // after it; otherwise the style would draw the symbol as well as the code below.
        initStyleOption(&background, index);
        background.icon = QIcon();
        background.text.clear();
        background.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* view = option.widget;
        QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
    }
    if (symbol.isValid()) {
        const QPixmap pixmap = symbol.value<QPixmap>();
        // Size in logical pixels, as on a high-density screen the pixmap holds more pixels than
        // the space it should take.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(cell.center() - QPoint(size.width() / 2, size.height() / 2), size), pixmap);
        return;
    }
    if (fraction.isValid()) {
        const double value = fraction.toDouble();
        // Inset 8 on each side and at most 140 wide: a 100 wide cell gets a track of 84, and one
        // narrower than 16 gets 0 instead of a negative width.
        const QRectF track(cell.left() + 8, cell.center().y() - 2.5, std::max(0, std::min(cell.width() - 16, 140)), 5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath whole;
        whole.addRoundedRect(track, 2.5, 2.5);
        painter->fillPath(whole, QColor(255, 255, 255, 40));
        if (value > 0) {
            QPainterPath done;
            // Never narrower than the track is high, so the rounded ends keep their shape: 0.01 of
            // 140 is 1.4 but is drawn 5 wide. A value of 0 draws no fill at all.
            done.addRoundedRect(
                QRectF(track.topLeft(), QSizeF(std::max(track.width() * value, track.height()), track.height())), 2.5,
                2.5);
            painter->fillPath(done, Theme::accent().resolve());
        }
        painter->restore();
        return;
    }
    QStyleOptionViewItem text = option;
    text.textElideMode = Qt::ElideMiddle;
    QStyledItemDelegate::paint(painter, text, index);
}

} // namespace tarnix
