#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

namespace tarnix {

class ElidedLabel;
class ThemeColor;

// A colour as style sheets write it, alpha included.
QString cssColor(const QColor& colour);

// The style sheet of text in the colour.
QString colourStyle(const QColor& colour);

// The style sheet of a label's text in the colour over whatever lies behind
// the label, which paints no background of its own.
QString labelStyle(const QColor& colour);

// Draws the label's text in the theme colour through its palette, so the
// label keeps any style sheet of its own.
void colourLabel(QLabel& label, const ThemeColor& colour);

// A label of the text in the font and the theme colour.
QLabel* themedLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent = nullptr);
// The same as one line that asks for its whole text's width and, short of
// room, ends in an ellipsis rather than a cut letter.
ElidedLabel* elidedLabel(const QString& text, const QFont& font, const ThemeColor& colour);

} // namespace tarnix
