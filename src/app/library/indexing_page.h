#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/studio_link.h"
#include "domain/base/id.h"

class QLabel;

namespace tarnix {

class SegmentedControl;

// The indexing queue inside the library page, for now its filter and a
// line about the failed clips: the page with its table, actions and summary
// comes with the indexing window. Refreshes every 3 seconds while started.
class IndexingPage final : public QWidget {
public:
    explicit IndexingPage(StudioLink& studio, QWidget* parent = nullptr);

    StudioLink& studio;
    // "All", "Not Done" and "Failed".
    SegmentedControl* const show;
    QLabel* const summary;
    std::function<void(ProjectID, const QString&)> onSearch;

    // Refreshes now (unless a refresh is under way) and then every 3 s.
    void start();
    void stop();
    bool started() const { return timer_.isActive(); }
    // Rebuilds the line from what the last refresh read.
    void reload();

private:
    void refresh();

    QTimer timer_;
    bool refreshing_ = false;
    std::vector<QString> failed_;
    // Drops a refresh's answer once stopped.
    std::unique_ptr<QObject> reading_;
};

} // namespace tarnix
