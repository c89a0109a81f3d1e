#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/library/indexing_table.h"
#include "app/link/studio_link.h"
#include "core/indexing/indexing_report.h"
#include "domain/base/id.h"

class QLabel;
class QLayout;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace tarnix {

class EmptyStateView;
class SegmentedControl;

// The library's view of the studio's indexing queue: every clip with the
// state of each stage, under the headers "Now", "Up Next", one per drive for
// offline clips, "Failed" and "Indexed", a summary with the time left, Pause
// and Try Again, a three-way filter and a menu per clip. Reads one report
// when started and then every 3 seconds until stopped; a report read after
// the stop is dropped. GUI thread only.
class IndexingPage final : public QWidget {
public:
    using Row = IndexingTableRow;

    explicit IndexingPage(StudioLink& studio, QWidget* parent = nullptr);
    ~IndexingPage() override;

    StudioLink& studio;
    QLabel* const summary;
    QProgressBar* const bar;
    QPushButton* const pause;
    QPushButton* const retry;
    // "All", "Not Done" and "Failed".
    SegmentedControl* const show;
    QTableView* const table;
    IndexingModel* const model;
    EmptyStateView* const empty;

    // The last report read; nothing before the first.
    const std::optional<IndexingReport>& report() const { return report_; }
    // Each project's display name, dated where two share a name.
    const std::unordered_map<ProjectID, QString>& names() const { return names_; }
    bool showIndexed() const { return showIndexed_; }
    // The table is drawn, not faded out under the empty state.
    bool tableOpaque() const;

    // Asked to show a clip in the cull area: its project and the query.
    std::function<void(ProjectID, const QString&)> onSearch;
    // Files dropped on the empty state, for no particular project.
    std::function<void(const QList<QUrl>&)> onDropMedia;

    // Refreshes now and then every 3 s; again restarts the timer.
    void start();
    // No more refreshes; one in flight is dropped.
    void stop();
    bool started() const;
    // Reads a report unless one is being read.
    void refresh();
    // Rebuilds what is shown from the last report, the names, the filter
    // and whether "Indexed" is open.
    void reload();
    // Takes a report as a refresh does (the benchmarks and look tests hand
    // theirs).
    void apply(IndexingReport report, std::unordered_map<ProjectID, QString> names);

    void togglePause();
    void tryAgain();
    void retryClip(ClipID clip);
    void moveClip(ClipID clip, ProjectID project);
    void showInCull(const IndexingClip& clip);
    void showInFileManager(const IndexingClip& clip);
    // A click on a row: the "Indexed" header opens or closes its group.
    void rowClicked(int row);
    // The row's menu, empty for anything but a clip row.
    void fillMenu(QMenu& menu, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Puts the page's views into it the first time they are needed: until
    // then they hang under a parentless holder, out of the library page's
    // widget tree.
    void loadView();
    void openMenu(const QPoint& at);
    // The blocks of the page, made once by the constructor.
    void buildControls();
    QLayout* buildHeading();
    void buildTable();
    void buildContent(QLayout* heading);

    QWidget* content_ = nullptr;
    bool loaded_ = false;

    std::optional<IndexingReport> report_;
    std::unordered_map<ProjectID, QString> names_;
    bool showIndexed_ = false;
    QTimer* const timer_;
    // A refresh in flight, and the count that tells a stopped one's answer
    // from a live one's.
    bool reading_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace tarnix
