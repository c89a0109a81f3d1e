/*
 * Holds the look of the windows and keeps painted surfaces in step with it. Colours are functions
 * asked at paint time, so flipping the contrast flag changes what the contrast-aware ones return.
 * A style sheet, though, holds the plain text of the moment it was written, so applySurface
 * records each view with its colours in a registry, and reapplySurfaces walks that registry to
 * write the sheets again. The flags and the registry are process-wide and have no lock, so they
 * belong to the GUI thread.
 */
#include "app/kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/kit/style_colours.h"

namespace tarnix {

ThemeColor::ThemeColor(std::string name, std::function<QColor()> provider)
    : name_(std::move(name)), provider_(std::move(provider)) {}

ThemeColor::ThemeColor(QColor fixed) : provider_([fixed] { return fixed; }) {}

namespace {

bool contrastOn = false;
bool motionReduced = false;

QColor srgb(double red, double green, double blue, double alpha = 1) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QColor white(double level, double alpha = 1) { return srgb(level, level, level, alpha); }

struct SurfaceColors {
    ThemeColor fill;
    std::optional<ThemeColor> stroke;
    double radius = 0;
};

// Keyed by the view, whose destruction removes its entry.
std::map<QWidget*, SurfaceColors>& surfaceRegistry() {
    static std::map<QWidget*, SurfaceColors> registry;
    return registry;
}

// The view needs a non-empty object name by now, for the selector is built from it. The colours
// are resolved into text here and do not change again until the next call.
void paintSurface(QWidget& view, const SurfaceColors& colours) {
    // A style sheet scoped to the view's own name, so the widgets inside it
    // keep theirs.
    const QString selector = "#" + view.objectName();
    const QString border = colours.stroke ? "1px solid " + cssColor(colours.stroke->resolve()) : QString("none");
    view.setStyleSheet(QString("%1 { background-color: %2; border: %3; border-radius: %4px; }")
                           .arg(selector, cssColor(colours.fill.resolve()), border)
                           .arg(colours.radius));
}

// Moves the view with its container.
class EdgePin final : public QObject {
public:
    // As a child of the view the pin is deleted with it, and Qt then drops the event filter from
    // the container. The first placing is done at once, since the container may not be resized
    // again for a long time.
    EdgePin(QWidget& view, QWidget& container, QMargins insets)
        : QObject(&view), view_(view), container_(container), insets_(insets) {
        container.installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &container_ && event->type() == QEvent::Resize) place();
        return false;
    }

private:
    // Uses the container's own coordinates, so the view should be its direct child. A 200 by 100
    // container with insets of 10 gives a view at (10, 10), 180 by 80.
    void place() { view_.setGeometry(container_.rect().marginsRemoved(insets_)); }

    QWidget& view_;
    QWidget& container_;
    QMargins insets_;
};

QFont systemFont(double points, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// Qt 6.4 cannot ask a font for tabular figures; the system fonts of this
// platform draw their digits at one width already.
QFont digitsFont(double points, QFont::Weight weight) { return systemFont(points, weight); }

QFont fixedFont(double points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

namespace Theme {

bool increaseContrast() { return contrastOn; }

// The flag has to change before the repaint, since the colours read it while they resolve. Setting
// the same value again returns early and spares restyling the surfaces.
void setIncreaseContrast(bool on) {
    if (on == contrastOn) return;
    contrastOn = on;
    reapplySurfaces();
}

bool reduceMotion() { return motionReduced; }
void setReduceMotion(bool on) { motionReduced = on; }

ThemeColor contrastColor(std::string name, QColor normal, QColor highContrast) {
    return ThemeColor(std::move(name), [normal, highContrast] { return contrastOn ? highContrast : normal; });
}

// Defines an accessor whose colour is built on the first call and shared after that. The arguments
// are variadic because they go straight to a ThemeColor constructor: one QColor, a finished
// ThemeColor, or a name with a provider.
#define TARNIX_THEME_COLOR(member, ...)                                                                                \
    const ThemeColor& member() {                                                                                       \
        static const ThemeColor colour(__VA_ARGS__);                                                                   \
        return colour;                                                                                                 \
    }

TARNIX_THEME_COLOR(background, srgb(0.055, 0.059, 0.067))
TARNIX_THEME_COLOR(panel, srgb(0.09, 0.094, 0.106))
TARNIX_THEME_COLOR(raised, srgb(0.133, 0.141, 0.157))
TARNIX_THEME_COLOR(black, QColor{Qt::black})
TARNIX_THEME_COLOR(hairline, contrastColor("hairline", white(1, 0.07), white(1, 0.22)))
TARNIX_THEME_COLOR(border, contrastColor("border", white(1, 0.12), white(1, 0.34)))
TARNIX_THEME_COLOR(text, white(0.94))
TARNIX_THEME_COLOR(secondary, contrastColor("secondary", srgb(0.639, 0.647, 0.671), white(0.78)))
TARNIX_THEME_COLOR(tertiary, contrastColor("tertiary", srgb(0.549, 0.561, 0.588), white(0.68)))
TARNIX_THEME_COLOR(accent, "", [] { return QGuiApplication::palette().color(QPalette::Highlight); })
TARNIX_THEME_COLOR(accentWash, "", [] {
    QColor colour = QGuiApplication::palette().color(QPalette::Highlight);
    colour.setAlphaF(0.22f);
    return colour;
})
TARNIX_THEME_COLOR(amber, srgb(1.0, 0.702, 0.251))
TARNIX_THEME_COLOR(amberWash, srgb(1.0, 0.702, 0.251, 0.26))
TARNIX_THEME_COLOR(amberLight, srgb(1.0, 0.82, 0.54))
TARNIX_THEME_COLOR(red, srgb(1.0, 0.42, 0.37))
TARNIX_THEME_COLOR(green, srgb(0.56, 0.8, 0.38))
TARNIX_THEME_COLOR(teal, srgb(0.2, 0.78, 0.72))
TARNIX_THEME_COLOR(blue, srgb(0.3, 0.64, 1.0))
TARNIX_THEME_COLOR(rose, srgb(0.98, 0.42, 0.42))
TARNIX_THEME_COLOR(pink, srgb(0.97, 0.56, 0.7))
TARNIX_THEME_COLOR(grey, white(0.5))
TARNIX_THEME_COLOR(hoverStroke, contrastColor("hoverStroke", white(1, 0.18), white(1, 0.42)))
TARNIX_THEME_COLOR(chipHover, white(0.2))

#undef TARNIX_THEME_COLOR

QColor selectionFill(bool hasKeyboard) { return hasKeyboard ? accentWash().resolve() : white(1, 0.06); }

// Unlike the colours, a font is fixed at its first use: a later change of the application font
// does not reach it.
#define TARNIX_THEME_FONT(member, ...)                                                                                 \
    const QFont& member() {                                                                                            \
        static const QFont font = __VA_ARGS__;                                                                         \
        return font;                                                                                                   \
    }

TARNIX_THEME_FONT(largeTitleFont, systemFont(20, QFont::Medium))
TARNIX_THEME_FONT(titleFont, systemFont(15, QFont::DemiBold))
TARNIX_THEME_FONT(largeBodyFont, systemFont(15, QFont::Normal))
TARNIX_THEME_FONT(bodyFont, systemFont(13, QFont::Normal))
TARNIX_THEME_FONT(emphasisFont, systemFont(13, QFont::Medium))
TARNIX_THEME_FONT(smallTitleFont, systemFont(12, QFont::DemiBold))
TARNIX_THEME_FONT(smallFont, systemFont(11, QFont::Normal))
TARNIX_THEME_FONT(digitsFont, tarnix::digitsFont(12, QFont::Normal))
TARNIX_THEME_FONT(smallDigitsFont, tarnix::digitsFont(11, QFont::Normal))
TARNIX_THEME_FONT(smallDigitsBoldFont, tarnix::digitsFont(11, QFont::DemiBold))
TARNIX_THEME_FONT(monoFont, fixedFont(11))

#undef TARNIX_THEME_FONT

const QEasingCurve& curve() {
    static const QEasingCurve timing = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        // The curve starts at (0, 0), and the segment must end at (1, 1) for an animation to
        // finish on its target. These control points make it rise fast and settle slowly.
        bezier.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return bezier;
    }();
    return timing;
}

QUndoStack& textUndoManager() {
    // Allocated and never deleted, so no destructor runs during static teardown, when the
    // application object may already be gone.
    static QUndoStack* const stack = new QUndoStack();
    return *stack;
}

QPalette darkPalette() {
    QPalette palette;
    const QColor window = background().resolve();
    const QColor base = panel().resolve();
    const QColor foreground = text().resolve();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, raised().resolve());
    palette.setColor(QPalette::Button, raised().resolve());
    // Without a group, setColor writes the active, inactive and disabled colours together, so the
    // dimmer disabled ones must be set after these.
    palette.setColor(QPalette::WindowText, foreground);
    palette.setColor(QPalette::Text, foreground);
    palette.setColor(QPalette::ButtonText, foreground);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, foreground);
    palette.setColor(QPalette::PlaceholderText, tertiary().resolve());
    // Disabled items, menu items among them, read dimmer than enabled ones,
    // and without the light etching a light desktop palette would give them.
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, tertiary().resolve());
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    // The accent colours read this role from the application's palette; carrying it over keeps
    // them the same once this palette is installed there.
    palette.setColor(QPalette::Highlight, QGuiApplication::palette().color(QPalette::Highlight));
    return palette;
}

void reapplySurfaces() {
    for (auto& [view, colours] : surfaceRegistry()) paintSurface(*view, colours);
    for (QWidget* window : QApplication::topLevelWidgets()) redrawSubtree(*window);
}

} // namespace Theme

void applySurface(QWidget& view, const ThemeColor& fill, const std::optional<ThemeColor>& stroke, double radius) {
    const auto nameOf = [](const QWidget& named) {
        return QString("surface%1").arg(reinterpret_cast<quintptr>(&named), 0, 16);
    };
    // A made-up name holds the view's address in hexadecimal, so two live views cannot share one,
    // while a name the owner chose is kept. This has to come before painting, which selects by the
    // name.
    if (view.objectName().isEmpty()) view.setObjectName(nameOf(view));
    // Plain widgets paint no style-sheet background without it.
    view.setAttribute(Qt::WA_StyledBackground, true);
    auto& registry = surfaceRegistry();
    // A second call for the same view replaces its colours and reports added as false, so the
    // signals are connected just once.
    const auto [entry, added] = registry.insert_or_assign(&view, SurfaceColors{fill, stroke, radius});
    if (added) {
        // By the time destroyed is emitted the widget part of the view is gone, so the pointer
        // serves only as a key and is not dereferenced.
        QObject::connect(&view, &QObject::destroyed, [key = &view] { surfaceRegistry().erase(key); });
        // The style sheet selects the view by its name: an owner that names
        // the view after painting it would otherwise leave it unpainted.
        QObject::connect(&view, &QObject::objectNameChanged, [key = &view, nameOf] {
            // An emptied name would leave the sheet without a selector. Setting a new one emits
            // this signal again, and that inner run does the painting, hence the return.
            if (key->objectName().isEmpty()) {
                key->setObjectName(nameOf(*key));
                return;
            }
            const auto found = surfaceRegistry().find(key);
            if (found != surfaceRegistry().end()) paintSurface(*key, found->second);
        });
    }
    paintSurface(view, entry->second);
}

void redrawSubtree(QWidget& view) {
    view.update();
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) redrawSubtree(*child);
}

void pinEdges(QWidget& view, QWidget& container, QMargins insets) { new EdgePin(view, container, insets); }

QVBoxLayout* makePageStack(QWidget& page, const std::vector<QWidget*>& rows, int minimumWidth) {
    auto* stack = new QVBoxLayout(&page);
    stack->setSpacing(12);
    stack->setContentsMargins(20, 20, 20, 20);
    // The layout makes the rows children of the page, so they are freed with it. The stretch added
    // after them takes the spare height and keeps them at the top.
    for (QWidget* row : rows) stack->addWidget(row);
    stack->addStretch(1);
    page.setMinimumWidth(minimumWidth);
    return stack;
}

QWidget* makeRow(const std::vector<QWidget*>& views, int spacing, Qt::Alignment alignment) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget* view : views) {
        if (view)
            line->addWidget(view, 0, alignment);
        else
            line->addStretch(1);
    }
    return row;
}

std::string formatDuration(double seconds) {
    // Not a number and anything past the 64-bit range read as no time and
    // as the longest time: callers pass the durations of real footage.
    if (!std::isfinite(seconds) && !(seconds > 0)) return "0:00";
    // Infinity passes the check above and is cut to about 2^62 here. The full 64-bit maximum would
    // round up to 2^63 as a double, which no longer fits the integer.
    const double bounded = std::min(seconds, double(std::numeric_limits<std::int64_t>::max() / 2));
    const std::int64_t whole = std::int64_t(std::trunc(bounded));
    if (whole < 0) return "0:00";
    char text[64];
    // 3725 seconds split into 3725 / 3600 = 1, 3725 % 3600 / 60 = 2 and 3725 % 60 = 5, giving
    // 1:02:05, while 3599 still reads 59:59.
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole % 3600 / 60), static_cast<long long>(whole % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    return text;
}

} // namespace tarnix
