#pragma once

#include <QTransform>
#include <QWidget>

namespace tarnix {

class MpvPlayer;

// Shows the player's pictures, without controls: black with rounded
// corners, each picture turned upright by the clip's transform and fitted
// inside.
class PlayerView final : public QWidget {
public:
    explicit PlayerView(MpvPlayer& player, QWidget* parent = nullptr);

    MpvPlayer& player;
    // The clip's upright turn; the player draws the stored picture.
    void setVideoTransform(const QTransform& transform);

    // The picture as shown last: upright, at the size it was drawn.
    QImage shownPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The size the player draws at: the view's, turned back for a picture
    // stored sideways.
    void updateRenderSize();

    QTransform transform_;
};

} // namespace tarnix
