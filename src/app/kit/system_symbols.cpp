/*
 * Turns a symbol's name into a tinted pixmap. The name picks SVG path data from a constant table,
 * the size and weight give the stroke width, Qt's image reader rasterises the assembled SVG, and
 * the tint is then laid over what the strokes covered. Finished pixmaps stay in a map inside
 * systemSymbol, keyed by the whole request, so a repeated request costs a lookup. That map has no
 * lock, which is why calls have to stay on one thread.
 */
#include "app/kit/system_symbols.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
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
    {"minus.magnifyingglass", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.3 15.3 21 21M7.5 10.5h6"/>)"},
    {"plus.magnifyingglass",
     R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.3 15.3 21 21M7.5 10.5h6M10.5 7.5v6"/>)"},
    {"film", R"(<rect x="3.5" y="3" width="17" height="18" rx="1.5"/><path d="M7.5 3v18M16.5 3v18M3.5 8h4M3.5 12h4)"
             R"(M3.5 16h4M16.5 8h4M16.5 12h4M16.5 16h4"/>)"},
    {"repeat", R"(<path d="M4 11V9.5A2.5 2.5 0 0 1 6.5 7H19M16 4l3 3-3 3)"
               R"(M20 13v1.5a2.5 2.5 0 0 1-2.5 2.5H5M8 20l-3-3 3-3"/>)"},
    {"arrow.uturn.backward", R"(<path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>)"},
    {"speaker.slash.fill", R"(<path d="M4 9h3.5L12 5v14l-4.5-4H4z"/><path d="M16 9.5l5 5M21 9.5l-5 5"/>)"},
    {"speaker.wave.1.fill", R"(<path d="M4 9h3.5L12 5v14l-4.5-4H4z"/><path d="M15.5 9.5a3.5 3.5 0 0 1 0 5"/>)"},
    {"speaker.wave.2.fill",
     R"(<path d="M4 9h3.5L12 5v14l-4.5-4H4z"/><path d="M15.5 9.5a3.5 3.5 0 0 1 0 5M18 7a7 7 0 0 1 0 10"/>)"},
    {"speaker.wave.3.fill", R"(<path d="M4 9h3.5L12 5v14l-4.5-4H4z"/><path d="M15.5 9.5a3.5 3.5 0 0 1 0 5)"
                            R"(M18 7a7 7 0 0 1 0 10M20.5 4.5a10.5 10.5 0 0 1 0 15"/>)"},
    {"gearshape", R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1)"
                  R"(M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/><circle cx="12" cy="12" r="6.5"/>)"},
    {"hand.raised",
     R"(<path d="M8 12V5.5a1.5 1.5 0 0 1 3 0V11M11 10.5V4a1.5 1.5 0 0 1 3 0v6.5M14 10.5V5.5a1.5 1.5 0 0 1 3 )"
     R"(0V13M8 11.5 6.8 10a1.6 1.6 0 0 0-2.5 2l3.2 5a6 6 0 0 0 5 2.5h.5a5 5 0 0 0 5-5V8.5a1.5 1.5 0 0 )"
     R"(0-3 0"/>)"},
    {"externaldrive.badge.xmark",
     R"(<path d="M13 17H4.5A1.5 1.5 0 0 1 3 15.5v-4A1.5 1.5 0 0 1 4.5 10h13a1.5 1.5 0 0 1 1.5 1.5V13"/>)"
     R"(<path d="M4.5 10 7 4.5h8l2.5 5.5"/><path d="M15.5 15.5l5 5M20.5 15.5l-5 5"/><circle cx="6.5" cy="13.5" r=".6"/>)"},
    // The library's places and marks.
    {"square.grid.2x2", R"(<rect x="3.5" y="3.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="3.5" width="7" )"
                        R"(height="7" rx="1.5"/><rect x="3.5" y="13.5" width="7" height="7" rx="1.5"/>)"
                        R"(<rect x="13.5" y="13.5" width="7" height="7" rx="1.5"/>)"},
    {"arrow.triangle.2.circlepath", R"(<path d="M19 12a7 7 0 0 1-12.2 4.7M5 12a7 7 0 0 1 12.2-4.7"/>)"
                                    R"(<path d="M17.5 3.5v4h-4M6.5 20.5v-4h4"/>)"},
    {"internaldrive", R"(<rect x="3" y="7" width="18" height="10" rx="2"/><path d="M6.5 14h4"/>)"
                      R"(<circle cx="17" cy="12" r=".6"/>)"},
    {"externaldrive", R"(<path d="M4.5 10 7 4.5h10l2.5 5.5"/><rect x="3" y="10" width="18" height="8" rx="1.5"/>)"
                      R"(<circle cx="17" cy="14" r=".6"/>)"},
    {"archivebox", R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M4.5 9v9.5A1.5 1.5 0 0 0 6 20h12a1.5 )"
                   R"(1.5 0 0 0 1.5-1.5V9M10 13h4"/>)"},
    {"cylinder", R"(<ellipse cx="12" cy="6" rx="7.5" ry="2.5"/><path d="M4.5 6v12c0 1.4 3.4 2.5 7.5 2.5s7.5-1.1 )"
                 R"(7.5-2.5V6"/>)"},
    {"person.2", R"(<circle cx="9" cy="8" r="3"/><path d="M3.5 19a5.5 5.5 0 0 1 11 0"/><circle cx="16.5" cy="9" )"
                 R"(r="2.5"/><path d="M16 14a4.5 4.5 0 0 1 5 4.5"/>)"},
    {"tag", R"(<path d="M3.5 12.5V4.5a1 1 0 0 1 1-1h8l8 8-9 9z"/><circle cx="8" cy="8" r="1.3"/>)"},
    {"list.bullet.rectangle", R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M10 9h7M10 12h7M10 15h7"/>)"
                              R"(<circle cx="7" cy="9" r=".6"/><circle cx="7" cy="12" r=".6"/><circle cx="7" cy="15" )"
                              R"(r=".6"/>)"},
    {"checkmark", R"(<path d="M4.5 12.5l5 5L19.5 6.5"/>)"},
    {"chevron.right", R"(<path d="M9 5l7 7-7 7"/>)"},
    {"chevron.left", R"(<path d="M15 5l-7 7 7 7"/>)"},
    {"bookmark.fill", R"(<path d="M6.5 3.5h11v17l-5.5-4.2-5.5 4.2z" fill="black"/>)"},
    // The viewer's notes.
    {"text.bubble", R"(<path d="M5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H11l-4.5 4v-4h-1A1.5 1.5 0 0 1 )"
                    R"(4 14.5v-9A1.5 1.5 0 0 1 5.5 4z"/><path d="M8 8.5h8M8 12h5"/>)"},
    // The organising pages' buttons and placeholders.
    {"trash", R"(<path d="M4 6.5h16M9.5 6.5V4h5v2.5M6 6.5 7 20h10l1-13.5M10 10v6.5M14 10v6.5"/>)"},
    {"waveform", R"(<path d="M3 10v4M6 7v10M9 4v16M12 8v8M15 6v12M18 9v6M21 10.5v3"/>)"},
    {"person.crop.square", R"(<rect x="3" y="3" width="18" height="18" rx="3"/><circle cx="12" cy="10" r="3.2"/>)"
                           R"(<path d="M6.5 19.5c1-4 10-4 11 0"/>)"},
    {"plus", R"(<path d="M12 4v16M4 12h16"/>)"},
    {"sidebar.left",
     R"(<rect x="2.5" y="4" width="19" height="16" rx="2.5"/><path d="M9 4v16M5 8h1.5M5 11h1.5M5 14h1.5"/>)"},
    {"xmark", R"(<path d="M6 6l12 12M18 6 6 18"/>)"},
    {"arrow.right", R"(<path d="M4 12h15M13 6l6 6-6 6"/>)"},
    // The scope's project marks.
    {"exclamationmark.triangle", R"(<path d="M12 3.5 21.5 20h-19z"/><path d="M12 9.5v4.5M12 17v.3"/>)"},
    {"arrow.down.circle", R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 7v10M8 13l4 4 4-4"/>)"},
    {"eject", R"(<path d="M12 5l7 8.5H5z"/><path d="M5 18.5h14"/>)"},
    // The shortcuts editor's reset.
    {"arrow.counterclockwise", R"(<path d="M6.2 7.5A7.5 7.5 0 1 1 4.5 12"/><path d="M6.2 3.5v4h4"/>)"},
    // The drawer's way to the sheet, and the sheet's marks of a moment.
    {"checklist", R"(<path d="M3 6l1.5 1.5 3-3M3 12l1.5 1.5 3-3M3 18l1.5 1.5 3-3M10.5 6H21M10.5 12H21M10.5 18H21"/>)"},
    {"circle", R"(<circle cx="12" cy="12" r="8.5"/>)"},
    {"circle.fill", R"(<circle cx="12" cy="12" r="8.5" fill="black"/>)"},
    {"minus.circle", R"(<circle cx="12" cy="12" r="8.5"/><path d="M8 12h8"/>)"},
    // The indexing page's stages (with "checkmark" above).
    {"circle.dotted", R"(<circle cx="12" cy="12" r="8.5" stroke-dasharray="0.1 3.2"/>)"},
    {"circle.lefthalf.filled",
     R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 3.5a8.5 8.5 0 0 0 0 17z" fill="black"/>)"},
    // The mark is a hole in the triangle, so that the tint leaves it clear.
    {"exclamationmark.triangle.fill", R"(<path fill-rule="evenodd" fill="black" stroke="none" )"
                                      R"(d="M12 2.8 22.2 20.6H1.8z M10.9 8.8h2.2v6h-2.2z M10.9 16.4h2.2v2.1h-2.2z"/>)"},
};

// Symbols the organising pages draw small keep their strokes as wide in
// points as at 12 points and above, where the others thin with their size.
constexpr std::string_view steadyStrokes[] = {"trash", "waveform", "person.crop.square", "plus"};

// Compares names exactly, case included, from the top of the table, so of two rows with one name
// the first would win. The view returned points into string literals and stays valid for the whole
// run.
std::string_view outline(std::string_view name) {
    for (const auto& [known, drawing] : symbols)
        if (known == name) return drawing;
    // An empty view stands for an unknown name; hasSystemSymbol and drawSymbol both test for it,
    // so a table row with an empty drawing would count as unknown too.
    return {};
}

// Widths are in units of the 24-unit square, not pixels: at regular weight a symbol 12 points wide
// shows its 1.6 units as 1.6 * 12 / 24 = 0.8 points, unless strokeUnits evens it out.
double strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::light:
        return 1.2;
    case SymbolWeight::regular:
        return 1.6;
    case SymbolWeight::semibold:
        return 2.1;
    }
    return 1.6;
}

// The stroke width on the 24-unit square.
double strokeUnits(std::string_view name, int points, SymbolWeight weight) {
    if (std::ranges::find(steadyStrokes, name) == std::end(steadyStrokes)) return strokeWidth(weight);
    // Multiplying by 24 / points cancels the later scaling of the square. Regular weight at 16
    // points gives 1.6 * 24 / 16 = 2.4 units, which comes out as 1.6 points again. Below 12 points
    // the units stop growing, so at 8 points the stroke thins to about 1.07 points. The floor also
    // keeps a size of zero from dividing by zero.
    return strokeWidth(weight) * 24.0 / std::max(points, 12);
}

// One drawing of a symbol: rows painted again and again ask for the same
// few, which are drawn once.
struct Drawing {
    std::string name;
    int points = 0;
    // Eight bits a channel with alpha, so tints that differ by less than that share one drawing.
    // QColor itself has no ordering for a map key.
    QRgb tint = 0;
    SymbolWeight weight = SymbolWeight::regular;
    double scale = 1;

    // Compares the fields in the order they are declared, and std::map needs the resulting
    // less-than. Whatever affects the picture has to be a field here, or two different looks would
    // share one entry.
    auto operator<=>(const Drawing&) const = default;
};

// Bounded, as tints may come from anywhere.
constexpr std::size_t keptDrawings = 256;

QPixmap drawSymbol(std::string_view name, int points, const QColor& tint, SymbolWeight weight, double scale) {
    // Pixels, not points: 12 points at scale 2 give 24, and 13 at scale 1.5 give 19.5, rounded to
    // 20.
    const int side = int(std::lround(points * scale));
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill an unknown symbol would show
    // noise.
    picture.fill(Qt::transparent);
    if (const std::string_view drawing = outline(name); !drawing.empty()) {
        // The black stroke only marks coverage, since the tint replaces the colour further down.
        // Shapes stay hollow unless a drawing sets its own fill, as circle.fill does.
        std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" )"
                          R"(stroke-linecap="round" stroke-linejoin="round" stroke-width="{w}">)";
        svg += drawing;
        svg += "</svg>";
        // The placeholder is three characters long and sits in the opening tag, ahead of the
        // drawing, so the first match is the right one. Were it taken out of the tag, find would
        // return npos and replace would throw.
        svg.replace(svg.find("{w}"), 3, std::to_string(strokeUnits(name, points, weight)));
        // QBuffer keeps a pointer to this array rather than a copy, so the array has to stay alive
        // until the reader has finished.
        QByteArray bytes = QByteArray::fromStdString(svg);
        QBuffer source(&bytes);
        QImageReader reader(&source, "svg");
        reader.setScaledSize(QSize(side, side));
        // Without the SVG image plugin the picture stays transparent.
        const QImage outlineImage = reader.read();
        if (!outlineImage.isNull()) {
            QPainter painter(&picture);
            painter.drawImage(0, 0, outlineImage);
            // SourceIn keeps the tint only where the picture already has alpha, scaled by that
            // alpha, so smoothed edges stay smooth: a half covered pixel under a half opaque tint
            // ends at a quarter. The outline must be painted first, for on an empty picture this
            // mode leaves nothing.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(picture.rect(), tint);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    // Tells Qt how dense the pixels are: 24 pixels at ratio 2 lay out as 12 points. Without it the
    // symbol would show at double size there.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

bool hasSystemSymbol(std::string_view name) { return !outline(name).empty(); }

QPixmap systemSymbol(std::string_view name, int points, const QColor& tint, SymbolWeight weight) {
    const double scale = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    static std::map<Drawing, QPixmap> drawn;
    Drawing key{std::string(name), points, tint.rgba(), weight, scale};
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
    // Runs only on a miss: the 257th distinct look empties the map and starts it again with one
    // entry. Pixmaps handed out earlier are unaffected, since QPixmap shares its data by reference
    // count.
    if (drawn.size() >= keptDrawings) drawn.clear();
    QPixmap pixmap = drawSymbol(name, points, tint, weight, scale);
    drawn.emplace(std::move(key), pixmap);
    return pixmap;
}

} // namespace tarnix
