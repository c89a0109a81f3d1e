/*
 * Stacks a header row above a body area and swaps what both hold. The bodies are children of one
 * widget and switch by visibility, while header views move by reparenting: into the header row
 * when shown, back to the box itself when replaced. The gap between the two rows follows the
 * header.
 */
#include "app/browse/browse_box.h"

#include <QVBoxLayout>

#include "app/kit/theme.h"

namespace tarnix {

BrowseBox::BrowseBox(QWidget& firstBody, QWidget* parent)
    : QWidget(parent), header(new QWidget(this)), body(new QWidget(this)), rows_(new QVBoxLayout(this)),
      headerRow_(new QVBoxLayout(header)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    headerRow_->setSpacing(8);
    rows_->addWidget(header);
    rows_->addWidget(body, 1);
    header->hide();
    addBody(firstBody);
}

int BrowseBox::headerGap() const { return rows_->spacing(); }

void BrowseBox::addBody(QWidget& view) {
    view.setParent(body);
    pinEdges(view, *body, {});
    bodies_.push_back(&view);
    // The list already holds the view here, so a size of 1 means the first body.
    view.setVisible(bodies_.size() == 1);
}

QWidget* BrowseBox::headerView() const {
    QLayoutItem* item = headerRow_->count() > 0 ? headerRow_->itemAt(0) : nullptr;
    return item != nullptr ? item->widget() : nullptr;
}

void BrowseBox::show(QWidget* shown, QWidget* headerView) {
    for (QWidget* view : bodies_) view->setVisible(view == shown);
    // Runs backwards, because taking out an item shifts the indexes of those after it.
    for (int index = headerRow_->count() - 1; index >= 0; --index) {
        QWidget* old = headerRow_->itemAt(index)->widget();
        if (old == nullptr || old == headerView) continue;
        headerRow_->removeWidget(old);
        // Kept by the box, out of sight, until it is shown again.
        old->hide();
        old->setParent(this);
        old->hide();
    }
    if (headerView != nullptr && headerView->parentWidget() != header) {
        headerView->setParent(header);
        headerRow_->addWidget(headerView);
    }
    if (headerView != nullptr) headerView->show();
    header->setVisible(headerView != nullptr);
    rows_->setSpacing(headerView != nullptr ? 12 : 0);
}

} // namespace tarnix
