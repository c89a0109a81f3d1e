#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarnix {

// The launcher tile's picture: the application's icon with a thin rounded
// progress bar across its lower part.
class DockTileView {
public:
    // 0 to 1.
    double fraction = 0;

    // The bar's track on a tile of that size, in the picture's coordinates
    // (y down): 14 % in from the sides, its foot 12 % up from the bottom,
    // 9 % of the height high but never thinner than 6.
    static QRectF barRect(QSizeF tile);
    // The tile painted anew at that size.
    QImage draw(QSize tile) const;
};

// The one owner of the launcher's indexing progress for the process. The
// desktop's launcher draws it from com.canonical.Unity.LauncherEntry's
// Update signal naming "tarnix.desktop"; the tile picture and the line are
// kept for the tray's icon and menu. GUI thread only.
class DockProgress {
public:
    static DockProgress& shared();
    DockProgress() = default;
    DockProgress(const DockProgress&) = delete;
    DockProgress& operator=(const DockProgress&) = delete;

    // The status line of the last update, shown as the one disabled item of
    // the tray's menu while it is set.
    const std::optional<QString>& line() const { return line_; }
    // The fraction last drawn; nothing while no progress shows.
    std::optional<double> fraction() const { return fraction_; }
    // The tile carries the progress picture, not the plain icon.
    bool onTile() const { return onTile_; }
    const DockTileView& view() const { return view_; }
    // The picture last drawn; null once cleared.
    const QImage& tile() const { return tile_; }
    // How many times the tile was drawn.
    std::uint64_t redraws() const { return redraws_; }

    // Keeps the line and draws the fraction, clamped to 0...1 (not a number
    // counts as 1), unless it is within half a percent of the one shown.
    void show(const std::optional<QString>& line, double fraction);
    // Back to the plain icon, with no line and no fraction.
    void clear();

    // Told after every change of the line or the tile (the tray follows).
    std::function<void()> onChange;
    // The bus the launcher listens on: the session bus unless an address is
    // set (tests run a bus of their own).
    std::optional<QString> busAddress;

    // The tile's side.
    static constexpr int tileSize = 128;
    static constexpr const char* desktopEntry = "tarnix.desktop";

private:
    void redisplay();
    void tellLauncher(bool visible, double progress) const;

    std::optional<QString> line_;
    std::optional<double> fraction_;
    DockTileView view_;
    bool onTile_ = false;
    QImage tile_;
    std::uint64_t redraws_ = 0;
};

} // namespace tarnix
