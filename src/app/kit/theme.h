#pragma once

#include <QByteArray>
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QUndoStack;
class QVBoxLayout;
class QWidget;

namespace tarnix {

// A colour resolved each time it is painted with, so that it follows the
// contrast setting and the system's accent colour of that moment.
class ThemeColor {
public:
    ThemeColor(std::string name, std::function<QColor()> provider);
    explicit ThemeColor(QColor fixed);

    // Empty for the colours that carry no name.
    const std::string& name() const { return name_; }
    QColor resolve() const { return provider_(); }

private:
    std::string name_;
    std::function<QColor()> provider_;
};

// The one look of every window: a dark palette only, its fonts, the timing
// curve of every animation and the undo history of text editing. Everything
// is made on first use on the main thread and lives for the process.
namespace Theme {

// What stands in for the accessibility settings of the desktop: changing
// the contrast repaints every surface at once.
bool increaseContrast();
void setIncreaseContrast(bool on);
bool reduceMotion();
void setReduceMotion(bool on);

// A named colour that takes its stronger variant under Increase Contrast.
ThemeColor contrastColor(std::string name, QColor normal, QColor highContrast);

const ThemeColor& background();
const ThemeColor& panel();
const ThemeColor& raised();
const ThemeColor& black();
const ThemeColor& hairline();
const ThemeColor& border();
const ThemeColor& text();
const ThemeColor& secondary();
const ThemeColor& tertiary();
const ThemeColor& accent();
const ThemeColor& accentWash();
const ThemeColor& amber();
const ThemeColor& amberWash();
const ThemeColor& amberLight();
const ThemeColor& red();
const ThemeColor& green();
const ThemeColor& teal();
const ThemeColor& blue();
const ThemeColor& rose();
const ThemeColor& pink();
const ThemeColor& grey();
const ThemeColor& hoverStroke();
const ThemeColor& chipHover();

// The fill of a selected row or block: the accent's wash while its view
// holds the keyboard, a faint grey while it does not, so that a person
// working with the keys sees where they act.
QColor selectionFill(bool hasKeyboard);

const QFont& largeTitleFont();
const QFont& titleFont();
const QFont& largeBodyFont();
const QFont& bodyFont();
const QFont& emphasisFont();
const QFont& smallTitleFont();
const QFont& smallFont();
const QFont& digitsFont();
const QFont& smallDigitsFont();
const QFont& smallDigitsBoldFont();
const QFont& monoFont();

const QEasingCurve& curve();
QUndoStack& textUndoManager();

// The dark palette the windows take whatever the desktop's own.
QPalette darkPalette();

// Repaints every painted surface still alive with its colours resolved
// anew, then redraws every window.
void reapplySurfaces();

} // namespace Theme

// Paints the view as a rounded surface, with a 1-pixel border when a stroke
// is given, and remembers the colours until the view is freed so that the
// theme can repaint it.
void applySurface(QWidget& view, const ThemeColor& fill, const std::optional<ThemeColor>& stroke, double radius);

// Marks the view and, depth first, every widget inside it for repainting.
void redrawSubtree(QWidget& view);

// Keeps the view covering the container, inset by the margins, as the
// container resizes.
void pinEdges(QWidget& view, QWidget& container, QMargins insets);

// Lays the rows out down the page, 12 pixels apart and 20 from its edges,
// each as wide as the page, which is at least the minimum width.
QVBoxLayout* makePageStack(QWidget& page, const std::vector<QWidget*>& rows, int minimumWidth);

// A row of a page: the views side by side, `spacing` apart, without margins,
// each placed by the alignment; a nullptr in the list is a stretch that takes
// the spare width.
QWidget* makeRow(const std::vector<QWidget*>& views, int spacing, Qt::Alignment alignment = Qt::AlignVCenter);

// "m:ss" below an hour, "h:mm:ss" from an hour on; negative is "0:00".
std::string formatDuration(double seconds);

} // namespace tarnix
