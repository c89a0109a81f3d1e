#pragma once

#include <QColor>
#include <QScrollArea>

namespace tarnix {

// A scroll area whose top and bottom edges fade out while more of its
// document lies beyond them, 20 pixels deep and never more than 40 % of
// what is visible. The fade is drawn over the viewport in the colour the
// view lies on, worked out anew on every scroll and every change of the
// viewport's or the document's size; it never animates.
class EdgeFadeScrollView : public QScrollArea {
public:
    explicit EdgeFadeScrollView(QWidget* parent = nullptr);

    // How the edges fade: which of them and how deep, as a fraction of the
    // visible height.
    struct Edges {
        bool top = false;
        bool bottom = false;
        double band = 0.4;
        bool operator==(const Edges&) const = default;
    };
    // The visible part of a document of that height: its top in document
    // pixels and its height.
    static Edges edgesOf(double visibleTop, double visibleHeight, double documentHeight);

    // The fade over the viewport; it lets the mouse through.
    QWidget* const fade;
    const Edges& edges() const { return edges_; }
    // What the view lies on, which the edges fade into: the theme's
    // background unless set.
    QColor fadeColour;
    // Covers the whole viewport in the fade colour at that opacity, 0 to 1:
    // a view fading its content in lowers it.
    void setCover(double opacity);
    double cover() const { return cover_; }

    // Works the fade out from where the document lies now.
    void updateFade();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class EdgeFade;
    Edges edges_;
    double cover_ = 0;
};

} // namespace tarnix
