#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>

namespace tarnix {

// The picture of a kept shot on its way from the viewer into the stack
// drawer: rounded, amber-edged, fitted into the place it starts from. It
// flies once, fading at its end, and deletes itself when it lands; one that
// never flies is dropped unseen with its owner.
class FlyingPicture final : public QWidget {
public:
    // Made hidden and without a parent; `start` is in window coordinates.
    FlyingPicture(QImage picture, QRect start);

    const QImage& picture() const { return picture_; }
    QRect start() const { return start_; }
    double cornerRadius = 6;
    double opacity = 1;

    // The move takes the spring's 0.38 s on an out curve; the fade starts at
    // 0.28 s and lasts 0.12 s, so the flight takes 0.4 s.
    static constexpr int moveMs = 380;
    static constexpr int fadeStartMs = 280;
    static constexpr int fadeMs = 120;
    static constexpr int flightMs = 400;

    // Flies from its start to `target` (window coordinates) over `host`,
    // the window's content, which takes it over until it lands.
    static void fly(std::unique_ptr<FlyingPicture> picture, QWidget& host, QRect target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QRect start_;
};

// A picture of that size fitted into the rectangle, centred, its shape kept.
QRect fittedRect(QSize picture, QRect into);

} // namespace tarnix
