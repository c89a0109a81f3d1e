#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/indexing/index_event.h"

class QLabel;
class QProgressBar;

namespace tarnix {

class DockProgress;

// The slim panel over the results while the indexer works: what it does,
// the time left and a progress bar, mirrored on the launcher. Starts hidden
// at height 0; each update shows it at 48, and only its owner hides it.
// GUI thread only.
class IndexingBar final : public QWidget {
public:
    explicit IndexingBar(QWidget* parent = nullptr);

    // While set, the bar shows the pointing hand and a click inside runs it.
    std::function<void()> onClick;

    QLabel* const text;
    QLabel* const eta;
    QProgressBar* const bar;
    // Where the line and the value are mirrored; the process's own unless a
    // test gives another.
    DockProgress* dock;

    // The bar's own height: 0 while hidden, 48 while shown.
    int heightConstraint() const { return height_; }
    // The value the bar shows now, 0 to 1.
    double value() const { return value_; }

    void update(const IndexProgress& progress);
    // What the owner does when indexing is over: hidden at height 0. The
    // launcher is the owner's to clear.
    void hideBar();

    // "Reading 1,234 clips", "Indexing 5 of 10 · A001.mov", "Listening 2 of
    // 5" and the like, counts in the locale's grouping.
    static QString statusLine(const IndexProgress& progress);
    // 70 % pictures and 30 % listening, or the offline copies alone in a
    // run that makes nothing else; clamped to 0...1.
    static double progressValue(const IndexProgress& progress);
    // "~25 s" in steps of 5 under a minute, "~2 min" from then on, rounded
    // up; empty without an estimate.
    static QString etaText(const std::optional<double>& seconds);

protected:
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setShownHeight(int height);

    int height_ = 0;
    double value_ = 0;
};

} // namespace tarnix
