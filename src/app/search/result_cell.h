#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pieces/thumbnail_cache.h"
#include "domain/search/shot_result.h"

class QPainter;

namespace tarnix {

// One result of the grid as its row shows it: the shot's picture on a
// black rounded tile with a selection ring, the clip's name and a line of
// facts under it, a badge for audio, photo and offline clips, note and
// stack marks, and a play head while the pointer skims across it. Rows
// are painted, not made of widgets: this is the row's state, made when the
// row comes into view and cleared when it leaves. Used on the GUI thread.
class ResultCell {
public:
    // The grid's item identifier.
    static constexpr std::string_view identifier = "ResultCell";
    // The caption line under the picture.
    static constexpr int captionHeight = 26;
    // How far past its row a cell paints: the ring, 2 pixels out with a
    // pen 2 wide.
    static constexpr int ringReach = 3;

    std::optional<ShotResult> result;
    // The shot's own thumbnail, which skimming returns to.
    QImage keyframeImage;
    // What the picture shows now: the keyframe or a skimmed frame.
    QImage shown;
    // The pointer's place across the picture while skimming.
    std::optional<double> skimFraction;
    // The frame at a time of the clip, or none while it loads.
    std::function<std::optional<QImage>(double time)> skim;
    // The load of this row's thumbnail: freeing it leaves the load.
    std::unique_ptr<ThumbnailCache::Waiter> thumbnailTask;

    // What the grid tells the row about itself.
    struct Flags {
        bool isStacked = false;
        bool offline = false;
        bool previewable = true;
        bool panelHasKeyboard = true;
        bool isHovered = false;
        bool isSelected = false;
    };
    Flags flags;

    // What configure derived for painting and for assistive technology.
    struct Look {
        QString caption;
        QString factsText;
        QString badgeText;
        QColor badgeColour;
        bool badgeShown = false;
        bool noteShown = false;
        QString accessibleLabel;
        QString toolTip;
        double pictureAlpha = 1;
        double captionAlpha = 1;
    };
    Look look;
    // When the first thumbnail of the row began to fade in.
    std::optional<std::chrono::steady_clock::time_point> fadeStart;

    // Fills every part of the row for a result.
    void configure(const ShotResult& result, const std::optional<QImage>& thumbnail, bool offline, bool previewable,
                   bool showsReasons);
    // The row's thumbnail arrived; shown unless the row is being skimmed.
    void setKeyframe(const QImage& image);
    // Skims to the fraction across the shot, or back to the keyframe; false
    // when the row cannot be skimmed.
    bool showSkim(std::optional<double> fraction);
    // Shows or hides the stack mark, describing the row again on a change.
    void setStacked(bool stacked);
    // Clears the row as it leaves the view.
    void prepareForReuse();

    // The facts line's entries of a result.
    static std::vector<std::string> facts(const ShotResult& result);
    // The row described for assistive technology, with this row's flags.
    std::string accessibilityText(const ShotResult& result, std::string_view separator) const;

    // The picture's border and the selection ring now.
    QColor pictureBorder() const;
    QColor ringColour() const;
    // Where the picture lies in a row of that rectangle.
    static QRect pictureRect(const QRect& row);
    // Whether the first thumbnail is still fading in.
    bool fading() const;
    void paint(QPainter& painter, const QRect& row) const;

    // The caption line as a row that wide lays it out, kept until what it
    // shows changes.
    struct CaptionLine {
        int width = -1;
        QString caption;
        QString facts;
        QString badge;
        // The texts cut to their room, where the facts begin from the row's
        // left, and the badge's width.
        QStaticText shownCaption;
        QStaticText shownFacts;
        qreal factsLeft = 0;
        int badgeWide = 0;
    };
    const CaptionLine& captionLine(int width) const;

private:
    // The picture's tile and the caption line, made once and kept until
    // what they show changes: filling, clipping and stroking rounded paths,
    // scaling smoothly and laying text out on every paint cost more than a
    // frame while a screenful of rows scrolls.
    struct Tile {
        QImage image;
        qint64 from = 0;
        double opacity = -1;
        QRgb border = 0;
    };

    // How far the first thumbnail has faded in, from 0 to 1.
    double fadeProgress() const;
    // The tile with the shown picture fitted into it at the opacity, at the
    // tile's size in device pixels.
    const QImage& tileImage(const QSizeF& size, qreal pixelRatio, double opacity, QRgb border) const;

    mutable Tile tile_;
    mutable CaptionLine line_;
};

} // namespace tarnix
