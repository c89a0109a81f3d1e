#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

namespace tarnix {

// The audio levels of a clip as a row of rounded bars, those that playback
// has passed in the accent colour.
class WaveformView final : public QWidget {
public:
    explicit WaveformView(QWidget* parent = nullptr);

    // Each bar's height as a fraction of the view's.
    std::vector<float> levels;
    // The played fraction of the clip.
    double progress = 0;

    struct Bar {
        QRectF rect;
        bool played = false;
    };
    // The bars as drawn in the view's present size.
    std::vector<Bar> bars() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the viewer lays over its player where no moving picture can be
// shown: a photo, an audio clip's waveform with a caption, or an offline
// clip's note. Clicks go through it to the player beneath.
class MediaBackdrop final : public QWidget {
public:
    explicit MediaBackdrop(QWidget* parent = nullptr);

    QLabel* const image;
    WaveformView* const waveform;
    QLabel* const caption;
    QWidget* const missing;
    QLabel* const missingGlyph;
    QLabel* const missingLine;

    void showPhoto(const QImage& picture);
    void showAudio(const std::vector<float>& levels, const QString& name);
    void showOffline(const QString& name);
    void hideBackdrop();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void showPicture();

    QImage picture_;
};

} // namespace tarnix
