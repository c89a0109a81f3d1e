/*
 * Draws fades over the edges of a scroll area by means of a transparent child widget laid on the
 * viewport. Scrolling, resizing and changes of the document all lead to updateFade(), which aligns
 * that child, works out the edges and asks for a repaint only when they differ from the stored
 * ones. The child's paint event reads those edges, the cover and the colour straight from the
 * view.
 */
#include "app/kit/edge_fade_scroll_view.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "app/kit/theme.h"

namespace tarnix {

// Painted over the viewport rather than as a mask of it: a graphics effect
// on the viewport misses the parts Qt moves by copying when the document
// scrolls.
class EdgeFade final : public QWidget {
public:
    explicit EdgeFade(EdgeFadeScrollView& view) : QWidget(&view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const EdgeFadeScrollView::Edges& edges = view_.edges_;
        if (!edges.top && !edges.bottom && view_.cover_ <= 0) return;
        QPainter painter(this);
        const QColor solid = view_.fadeColour.isValid() ? view_.fadeColour : Theme::background().resolve();
        // The same colour at zero alpha, so only the opacity changes across the band.
        QColor clear = solid;
        clear.setAlpha(0);
        const double band = std::round(edges.band * height());
        if (edges.top) {
            QLinearGradient gradient(0, 0, 0, band);
            gradient.setColorAt(0, solid);
            gradient.setColorAt(1, clear);
            painter.fillRect(QRectF(0, 0, width(), band), gradient);
        }
        if (edges.bottom) {
            QLinearGradient gradient(0, height() - band, 0, height());
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, solid);
            painter.fillRect(QRectF(0, height() - band, width(), band), gradient);
        }
        // Painted after the bands so that it lies over them too; at 1 or more it hides the
        // viewport completely.
        if (view_.cover_ > 0) {
            QColor cover = solid;
            cover.setAlphaF(static_cast<float>(std::min(view_.cover_, 1.0)));
            painter.fillRect(rect(), cover);
        }
    }

private:
    EdgeFadeScrollView& view_;
};

EdgeFadeScrollView::EdgeFadeScrollView(QWidget* parent) : QScrollArea(parent), fade(new EdgeFade(*this)) {
    fade->raise();
}

EdgeFadeScrollView::Edges EdgeFadeScrollView::edgesOf(double visibleTop, double visibleHeight, double documentHeight) {
    // Half a pixel of slack, so that a document scrolled to a fraction of a
    // pixel from its end counts as at the end.
    const double end = documentHeight - 0.5;
    // With a document of 1000 and 400 visible, a top of 599 reaches 999, short of 999.5, and the
    // bottom fades; a top of 600 reaches 1000 and it does not.
    Edges edges;
    edges.top = visibleTop > 0.5;
    edges.bottom = visibleTop + visibleHeight < end;
    // A height of 400 gives 0.05, which is 20 pixels; a height of 30 would give 0.67 and is held
    // to 0.4, or 12 pixels. The first case also keeps a zero height out of the division.
    edges.band = visibleHeight <= 1 ? 0.4 : std::min(20 / visibleHeight, 0.4);
    return edges;
}

void EdgeFadeScrollView::updateFade() {
    // Done before the early return below, since the viewport can move or grow while the edges stay
    // equal.
    if (fade->geometry() != viewport()->geometry()) fade->setGeometry(viewport()->geometry());
    const QWidget* document = widget();
    // A scrolled document sits at a negative y, so y = -120 means a visible top of 120. Without a
    // document the values equal the defaults of Edges.
    const Edges edges = document == nullptr ? Edges{false, false, 0.4}
                                            : edgesOf(-document->y(), viewport()->height(), document->height());
    if (edges == edges_) return;
    edges_ = edges;
    fade->update();
}

void EdgeFadeScrollView::setCover(double opacity) {
    if (opacity == cover_) return;
    cover_ = opacity;
    fade->update();
}

void EdgeFadeScrollView::scrollContentsBy(int dx, int dy) {
    // The base class moves the document first; updateFade() reads its position afterwards.
    QScrollArea::scrollContentsBy(dx, dy);
    updateFade();
}

void EdgeFadeScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateFade();
}

bool EdgeFadeScrollView::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea filters its document's events to adjust the scroll bars, so it goes first and
    // its answer is passed on unchanged.
    const bool taken = QScrollArea::eventFilter(watched, event);
    // The document growing or shrinking moves its end.
    if (watched == widget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) updateFade();
    return taken;
}

} // namespace tarnix
