#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/indexing/indexing_report.h"
#include "domain/base/id.h"

namespace tarnix {

// One line of the indexing table: a group's header (its title, how many
// clips it holds and the group), or a clip of the report by its place there.
struct IndexingTableRow {
    enum class Kind { header, clip };
    Kind kind = Kind::clip;
    QString title;
    std::int64_t count = 0;
    IndexingGroup group = IndexingGroup::indexed;
    // The clip's place in the report's list.
    std::size_t clip = 0;

    bool operator==(const IndexingTableRow&) const = default;
};

// The table's columns, in their order.
enum class IndexingColumn { clip, project, drive, length, pictures, speech, faces, preview, status };
inline constexpr int indexingColumnCount = 9;

// The rows of the report under the page's filter: "All" (0), "Not Done" (1)
// or "Failed" (2). "Now", "Up Next", the offline clips by drive in plain
// code order ("Not connected" for those without one), "Failed", then
// "Indexed", whose clips show only when it is open. Groups without clips
// have no header.
std::vector<IndexingTableRow> indexingRows(const std::vector<IndexingClip>& clips, int filter, bool showIndexed);

// The summary line: "3 of 12 indexed · about 5 min left · offline copies 2
// of 12", counts in the locale's grouping; empty for a studio without
// clips.
QString indexingSummaryText(const IndexingReport& report);

// Why the clip's stages still to run wait, as the row says it: its file or
// drive is away ("A001.mov is offline"), or the studio takes no writes for
// now, in the indexing bar's words. Nothing for a clip that waits for
// nothing, or that failed.
std::optional<QString> waitingReason(const IndexingClip& clip, const IndexingReport& report);

// The time left as the summary writes it: "1 min", "2 min", "1 h 30 min".
QString remainingTimeText(double seconds);

// The query that finds the clip in the cull area, as the query language
// writes an equals condition on the clip's name: `clip:"Day 2 B"`. Nothing
// for a name the language cannot write yet (a comma or a double quote
// would search other clips).
std::optional<QString> showInCullQuery(const std::string& filename);

// The rows for the table view: header rows span the table and cannot be
// selected; the stage cells carry their symbol, the status cell a reason,
// a claim elsewhere or the fraction for the delegate's progress bar.
class IndexingModel final : public QAbstractTableModel {
public:
    // The fraction the status cell draws as a small bar, when it draws one.
    static constexpr int progressRole = Qt::UserRole + 1;
    // Whether the row is a header.
    static constexpr int headerRole = Qt::UserRole + 2;

    explicit IndexingModel(QObject* parent = nullptr);

    // A reset to the new rows over that report and those project names;
    // both are read, not kept, by the model until the next reset.
    void reset(std::vector<IndexingTableRow> rows, const IndexingReport* report,
               const std::unordered_map<ProjectID, QString>* names, bool showIndexed);

    const std::vector<IndexingTableRow>& rows() const { return rows_; }
    const IndexingTableRow* row(int index) const;
    // The clip of a clip row; nothing for a header or a row out of range.
    const IndexingClip* clipAt(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant headerRowData(const IndexingTableRow& row, const QModelIndex& index, int role) const;
    QVariant clipData(const IndexingClip& clip, IndexingColumn column, int role) const;

    std::vector<IndexingTableRow> rows_;
    const IndexingReport* report_ = nullptr;
    const std::unordered_map<ProjectID, QString>* names_ = nullptr;
    bool showIndexed_ = false;
    std::array<QPixmap, 4> symbols_;
    QPixmap waitingSymbol_;
};

// Paints the header rows, the stage symbols centred and the status cell's
// small progress bar; other cells as plain text cut in the middle.
class IndexingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tarnix
