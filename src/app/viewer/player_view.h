#pragma once

#include <QTransform>
#include <QWidget>

class QPainter;

namespace tarnix {

class MpvPlayer;

// Shows the player's pictures, without controls: black with rounded
// corners, each picture turned upright by the clip's transform and fitted
// inside. The widget that draws them is the player's drawing's own; it
// fills the view and leaves input to it.
class PlayerView final : public QWidget {
public:
    explicit PlayerView(MpvPlayer& player, QWidget* parent = nullptr);

    MpvPlayer& player;
    // The clip's upright turn; the player draws the stored picture.
    void setVideoTransform(const QTransform& transform);
    const QTransform& videoTransform() const { return transform_; }

    // The picture as shown last: upright, at the size it was drawn.
    QImage shownPicture() const;

    // Where a stored picture of the size shows: upright, fitted and
    // centred. The picture is letterboxed to the view already; a view
    // resized since shows the last one fitted until the next arrives.
    QRect pictureRect(QSize stored) const;
    // Rounds the corners of what was drawn over the whole view.
    void paintCorners(QPainter& painter) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The size the player draws at: the view's, turned back for a picture
    // stored sideways.
    void updateRenderSize();

    QTransform transform_;
    QWidget* surface_ = nullptr;
};

} // namespace tarnix
