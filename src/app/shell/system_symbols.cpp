/*
 * Draws named symbols as tinted pixmaps from a built-in table of vector outlines. A name's outline
 * is wrapped into a complete SVG document with the stroke width filled in, rendered at the
 * screen's pixel size, and then recoloured through its transparency. An unknown name gives a
 * transparent pixmap of the same size rather than an error, so callers who need to know ask
 * hasSystemSymbol() first.
 */
#include "app/shell/system_symbols.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <string>
#include <utility>

namespace tarnix {

namespace {

// The symbols as outlines on a 24-unit square, stroked with "currentColor"
// at the width "{w}"; each area adds the ones its views name.
constexpr std::pair<std::string_view, std::string_view> symbols[] = {
    {"folder.badge.plus", R"(<path d="M2.5 6.5a1.5 1.5 0 0 1 1.5-1.5h5l2 2h8a1.5 1.5 0 0 1 1.5 1.5v3"/>)"
                          R"(<path d="M2.5 6.5v11a1.5 1.5 0 0 0 1.5 1.5h9"/><path d="M18.5 14v7M15 17.5h7"/>)"},
    {"hourglass", R"(<path d="M6 3h12M6 21h12M7 3c0 5 5 6 5 9s-5 4-5 9M17 3c0 5-5 6-5 9s5 4 5 9"/>)"},
    {"line.3.horizontal.decrease.circle",
     R"(<circle cx="12" cy="12" r="9.5"/><path d="M7 8.5h10M8.8 12h6.4M10.6 15.5h2.8"/>)"},
    {"magnifyingglass", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.3 15.3 21 21"/>)"},
    {"externaldrive.badge.xmark",
     R"(<path d="M13 17H4.5A1.5 1.5 0 0 1 3 15.5v-4A1.5 1.5 0 0 1 4.5 10h13a1.5 1.5 0 0 1 1.5 1.5V13"/>)"
     R"(<path d="M4.5 10 7 4.5h8l2.5 5.5"/><path d="M15.5 15.5l5 5M20.5 15.5l-5 5"/><circle cx="6.5" cy="13.5" r=".6"/>)"},
};

// An empty view means the name is unknown. The views point at string literals, so they stay valid
// for the whole run.
std::string_view outline(std::string_view name) {
    for (const auto& [known, drawing] : symbols)
        if (known == name) return drawing;
    return {};
}

// In units of the 24-unit square, so the line scales with the symbol: regular is 1.6 points wide
// at 24 points and 0.8 at 12.
double strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::light:
        return 1.2;
    case SymbolWeight::regular:
        return 1.6;
    case SymbolWeight::semibold:
        return 2.1;
    }
    // Reached only by a value outside the enumeration, which is drawn as regular.
    return 1.6;
}

} // namespace

bool hasSystemSymbol(std::string_view name) { return !outline(name).empty(); }

QPixmap systemSymbol(std::string_view name, int points, const QColor& tint, SymbolWeight weight) {
    const double scale = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    // The picture is made in device pixels: 16 points at a scale of 1.5 make 24 pixels, and 15 at
    // 1.25 make 18.75, rounded to 19.
    const int side = int(std::lround(points * scale));
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared even when nothing is drawn on it.
    picture.fill(Qt::transparent);
    if (const std::string_view drawing = outline(name); !drawing.empty()) {
        std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" )"
                          R"(stroke-linecap="round" stroke-linejoin="round" stroke-width="{w}">)";
        svg += drawing;
        svg += "</svg>";
        svg.replace(svg.find("{w}"), 3, std::to_string(strokeWidth(weight)));
        QByteArray bytes = QByteArray::fromStdString(svg);
        // The buffer reads from `bytes` without owning it, so `bytes` has to outlive both the
        // buffer and the reader.
        QBuffer source(&bytes);
        QImageReader reader(&source, "svg");
        // Set before reading, so the outline is rendered at this size instead of being stretched
        // as a bitmap afterwards.
        reader.setScaledSize(QSize(side, side));
        // Without the SVG image plugin the picture stays transparent.
        const QImage outlineImage = reader.read();
        if (!outlineImage.isNull()) {
            QPainter painter(&picture);
            painter.drawImage(0, 0, outlineImage);
            // Keeps the coverage of the black strokes and replaces their colour: an edge pixel at
            // half opacity becomes the tint at half opacity, and the empty ground stays empty.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(picture.rect(), tint);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    // Tells Qt that the pixels are denser than points, so the 24 pixels above are laid out as 16
    // points.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace tarnix
