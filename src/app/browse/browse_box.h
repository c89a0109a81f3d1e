#pragma once

#include <QWidget>
#include <vector>

class QVBoxLayout;

namespace tarnix {

// The cull area's column: an optional header view over one of several
// bodies, exactly one body showing at a time. Header views are lent to the
// box while shown and handed back (hidden, kept by the box) when replaced.
class BrowseBox final : public QWidget {
public:
    // The first body shows; later ones start hidden.
    explicit BrowseBox(QWidget& firstBody, QWidget* parent = nullptr);

    QWidget* const header;
    QWidget* const body;
    const std::vector<QWidget*>& bodies() const { return bodies_; }
    // The room between the header row and the body area: 12 with a header.
    int headerGap() const;

    void addBody(QWidget& view);
    // Only `shown` among the bodies stays visible; the header row holds
    // `headerView` alone, or nothing.
    void show(QWidget* shown, QWidget* headerView);
    using QWidget::show;
    QWidget* headerView() const;

private:
    QVBoxLayout* rows_;
    QVBoxLayout* headerRow_;
    std::vector<QWidget*> bodies_;
};

} // namespace tarnix
