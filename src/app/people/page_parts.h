#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/kit/theme.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tarnix {

// The small pieces the people and rules pages are built of, in the theme's
// fonts and colours.

// The engine's UTF-8 text as the pages show it.
QString qt(std::string_view text);

// A read-only line of text in the font and colour; it gives way first when
// its row is short of room.
QLabel* pageLabel(const QString& text, const QFont& font, const ThemeColor& colour);
// The colour at a fraction of its opacity, resolved anew each time.
ThemeColor withAlpha(const ThemeColor& colour, double alpha);
// A borderless button sitting in a row: its title in the font, tinted.
QPushButton* inlineButton(const QString& title, const ThemeColor& tint, const QString& toolTip);
// An editable one-line field in the body font.
QLineEdit* nameField(const QString& text, const QString& placeholder);
// A row of the pages: the raised fill at half opacity, a hairline, corner
// 6. Painted by the row itself rather than by a style sheet, which would
// restyle every control inside it: a page holds hundreds of rows.
class RowSurface : public QWidget {
public:
    explicit RowSurface(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The column of a page's list inside its scroll area, spacing 8, from the
// top. A page may list hundreds of rows of fields and buttons, and making
// them all takes far longer than a rebuild may: a row is made only when it
// comes within a screen of what the scroll area shows (the keyboard
// scrolls the area as it goes), and goes again once it is a few screens
// away, unless it holds the keyboard. Unmade, a row holds its place at the
// height of the first made row of its kind. GUI thread only.
class RowList final : public QWidget {
public:
    // Becomes the scroll area's document view.
    explicit RowList(QScrollArea& scroll);

    // A row made on demand. Rows of one kind are of one height; a row wider
    // than its content (`stretched`) takes the list's width.
    void append(int kind, bool stretched, std::function<QWidget*()> make);
    // A view that is already made, such as one kept across a refill.
    void appendView(QWidget* view, bool stretched);
    // Empties the list. The made views go on the next turn, saying nothing
    // more; the `kept` ones are only taken out, shown as they were and
    // with the keyboard if they held it, for the caller to place again or
    // hide.
    void clear(const std::vector<QWidget*>& kept = {});
    // The views made now, top to bottom.
    std::vector<QWidget*> madeViews() const;
    // Makes the rows near what is shown, and lays the list out.
    void fill();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Place {
        int kind = -1;
        bool stretched = true;
        std::function<QWidget*()> make;
        QWidget* view = nullptr;
        int top = 0;
        int height = 0;
    };

    QScrollArea& scroll;
    std::vector<Place> places;
    std::unordered_map<int, int> kindHeights;
    int total = 0;
    int widest = 0;
    bool filling = false;

    void make(std::size_t index);
    static void silence(QWidget& view);
    void drop(QWidget* view);
    // Puts the places under one another and sizes the list to hold them.
    void layOut();
    void placeViews();
};

} // namespace tarnix
