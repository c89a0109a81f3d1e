/*
 * A splitter whose handle width follows its panes: 12 while all are shown, 0 while one is hidden.
 * Child events put an event filter on the panes, and their show, hide and removal lead to
 * updateThickness(). The handles made by createHandle() ask the split for thickness and colour
 * when they paint, and set its drag flag from their mouse events.
 */
#include "app/kit/hairline_split_view.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

class HairlineHandle final : public QSplitterHandle {
public:
    HairlineHandle(Qt::Orientation orientation, HairlineSplitView& split)
        : QSplitterHandle(orientation, &split), split_(split) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (split_.dividerThickness() == 0) return;
        QPainter painter(this);
        // In floating point a 12-pixel handle has its centre at 6, so the line runs from 5.5 to
        // 6.5; a QRect would round the centre to 5.
        const QRectF area = rect();
        // Panes side by side have an upright divider.
        const QRectF line = orientation() == Qt::Horizontal
                                ? QRectF(area.center().x() - 0.5, area.top(), 1, area.height())
                                : QRectF(area.left(), area.center().y() - 0.5, area.width(), 1);
        painter.fillRect(line, split_.dividerColor());
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Set before the base class sees the press and cleared after it sees the release, so a
        // pane resize made by either handler still counts as the user's.
        if (split_.dividerThickness() > 0 && event->button() == Qt::LeftButton) split_.isDraggingDivider = true;
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        QSplitterHandle::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton) split_.isDraggingDivider = false;
    }

private:
    HairlineSplitView& split_;
};

} // namespace

HairlineSplitView::HairlineSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setHandleWidth(dividerThickness());
    setChildrenCollapsible(false);
}

QColor HairlineSplitView::dividerColor() const { return Theme::hairline().resolve(); }

int HairlineSplitView::dividerThickness() const {
    // isHidden() asks about the pane itself: one that is invisible only because its window is not
    // shown yet does not take the divider away.
    for (int index = 0; index < count(); ++index)
        if (widget(index)->isHidden()) return 0;
    return 12;
}

QSplitterHandle* HairlineSplitView::createHandle() { return new HairlineHandle(orientation(), *this); }

// Panes are watched for being shown and hidden.
void HairlineSplitView::childEvent(QChildEvent* event) {
    QSplitter::childEvent(event);
    if (event->added() && event->child()->isWidgetType() && qobject_cast<QSplitterHandle*>(event->child()) == nullptr)
        event->child()->installEventFilter(this);
    // The pane that left may have been the hidden one. QSplitter has already dropped it above, so
    // the count is right.
    if (event->removed()) updateThickness();
}

bool HairlineSplitView::eventFilter(QObject* watched, QEvent* event) {
    // These two events report the pane's own hiding or showing, even while the window is not
    // visible.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) updateThickness();
    return QSplitter::eventFilter(watched, event);
}

void HairlineSplitView::updateThickness() {
    if (handleWidth() != dividerThickness()) setHandleWidth(dividerThickness());
}

} // namespace tarnix
