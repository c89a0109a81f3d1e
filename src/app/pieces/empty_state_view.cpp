/*
 * Turns one state value into the whole look of an empty panel. `setState` maps the state to a
 * symbol and four texts, hides the parts left empty, and then sizes and centres the column that
 * holds them. The stored state also decides what a tap on the action does, so the button and its
 * effect stay in step. Placement is done by hand, both when the content changes and when the panel
 * is resized.
 */
#include "app/pieces/empty_state_view.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>
#include <string_view>

#include "app/keys/bound_chord.h"
#include "app/keys/key_chord.h"
#include "app/kit/accessible_role.h"
#include "app/kit/elided_label.h"
#include "app/kit/primary_button.h"
#include "app/kit/style_colours.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Empty when the action has no key bound, so callers can word the hint without one.
std::optional<QString> shortcut(std::string_view actionID) {
    if (const std::optional<KeyChord> chord = boundChord(actionID, KeyContext::any)) return chord->displayText();
    return std::nullopt;
}

// Returns the widget it was given, so the constructor can create and style a label in one
// initialiser. Plain text format makes markup in a message show as typed.
template <class Label>
Label* label(Label* line, const QFont& font, const ThemeColor& colour) {
    line->setFont(font);
    line->setStyleSheet(colourStyle(colour.resolve()));
    line->setAlignment(Qt::AlignHCenter);
    line->setTextFormat(Qt::PlainText);
    return line;
}

// A line that is cut at its tail where the panel is too narrow.
ElidedLabel* oneLine(QWidget& parent) {
    auto* line = new ElidedLabel({}, Qt::ElideRight, &parent);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return line;
}

QFont systemFont(double points, QFont::Weight weight) {
    QFont font = Theme::bodyFont();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

EmptyStateView::EmptyStateView(QWidget* parent)
    : FileDropView(parent), glyph(new QLabel(this)),
      title(label(oneLine(*this), systemFont(20, QFont::Medium), Theme::text())),
      detail(label(new QLabel(this), Theme::bodyFont(), Theme::secondary())), action(new PrimaryButton({}, this)),
      hint(label(oneLine(*this), Theme::smallFont(), Theme::tertiary())), column(new QWidget(this)) {
    glyph->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    // Two lines at most.
    detail->setMaximumHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 2);

    // Adding the widgets to this layout makes them children of `column`, so moving that one widget
    // moves them all.
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(glyph, 0, Qt::AlignHCenter);
    stack->addSpacing(16);
    stack->addWidget(title);
    stack->addWidget(detail);
    stack->addSpacing(18);
    stack->addWidget(action, 0, Qt::AlignHCenter);
    stack->addWidget(hint);

    action->onTap = [this] { tapAction(); };
    setAccessibleRole(*this, QAccessible::Grouping);
    // `state_` already holds this value, but the labels, the button and the accessible name are
    // filled only by `setState`.
    setState(FirstRun{});
}

void EmptyStateView::setGlyph(std::string_view symbol) {
    glyph->setPixmap(systemSymbol(symbol, 30, Theme::tertiary().resolve(), SymbolWeight::light));
    glyph->show();
}

void EmptyStateView::setState(State state) {
    state_ = std::move(state);
    // An empty field means that part is not shown, and the layout closes up around it.
    struct Look {
        std::string_view symbol;
        QString title;
        QString detail;
        QString action;
        QString hint;
    };
    const Look look = std::visit(
        [](const auto& shown) -> Look {
            using Shown = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<Shown, Message>) {
                return {{}, shown.text, {}, {}, {}};
            } else if constexpr (std::is_same_v<Shown, FirstRun>) {
                const std::optional<QString> key = shortcut("media.add");
                return {"folder.badge.plus", "No footage yet", "Choose a folder of footage to index.", "Choose Folder…",
                        key ? *key + ", or drop a folder here" : "Or drop a folder here"};
            } else if constexpr (std::is_same_v<Shown, NothingIndexed>) {
                return {"hourglass", "Nothing indexed yet", "Shots appear here as they index.", {}, {}};
            } else if constexpr (std::is_same_v<Shown, NoProjectsInSearch>) {
                return {"line.3.horizontal.decrease.circle", "No projects in search", "Check a project to search it.",
                        "Choose Projects…", shortcut("scope.toggle").value_or(QString())};
            } else if constexpr (std::is_same_v<Shown, AllRejected>) {
                return {"magnifyingglass",
                        "Every result was rejected",
                        "Rejected shots leave search results unless a query says rejected:yes.",
                        {},
                        {}};
            } else {
                // Takes whatever has no branch above, which today is `NoMatch` alone. A state
                // added to the variant would get this text until it has its own branch.
                return {"magnifyingglass", "No shots match", "Try fewer words, or drop a filter.", {}, {}};
            }
        },
        state_);
    if (look.symbol.empty())
        glyph->hide();
    else
        setGlyph(look.symbol);
    title->setFullText(look.title);
    detail->setText(look.detail);
    detail->setVisible(!look.detail.isEmpty());
    action->setText(look.action);
    action->setVisible(!look.action.isEmpty());
    hint->setFullText(look.hint);
    hint->setVisible(!look.hint.isEmpty());
    // A screen reader hears the title and detail as one name, such as "Nothing indexed yet. Shots
    // appear here as they index."; a message alone is read without the separator.
    QStringList spoken;
    for (const QString& part : {look.title, look.detail})
        if (!part.isEmpty()) spoken << part;
    setAccessibleName(spoken.join(". "));
    // New text can change the column's size without any resize of the panel, so it is placed again
    // here.
    placeColumn();
}

void EmptyStateView::tapAction() {
    // Only these two states show an action; an unset callback makes the tap do nothing.
    if (std::holds_alternative<FirstRun>(state_)) {
        if (onChooseFolder) onChooseFolder();
    } else if (std::holds_alternative<NoProjectsInSearch>(state_)) {
        if (onOpenScope) onOpenScope();
    }
}

void EmptyStateView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeColumn();
}

// Centred, its middle 20 pixels above the panel's, at most the panel's
// width less 48.
void EmptyStateView::placeColumn() {
    // Texts and visibility may have just changed, so the layout is brought up to date before its
    // sizes are read.
    column->layout()->activate();
    // Kept from going negative in a panel narrower than 48 pixels.
    const int widest = std::max(0, width() - 48);
    // The detail wraps only where one line would not fit.
    const int natural =
        std::max(column->sizeHint().width(), detail->fontMetrics().horizontalAdvance(detail->text()) + 2);
    const int wide = std::min(natural, widest);
    // Wrapping makes the height depend on the width, so it is asked for only once the width is
    // settled.
    const int high =
        column->layout()->hasHeightForWidth() ? column->layout()->heightForWidth(wide) : column->sizeHint().height();
    column->setGeometry((width() - wide) / 2, height() / 2 - 20 - high / 2, wide, high);
}

void EmptyStateView::paintEvent(QPaintEvent*) {
    // The outline exists only during an acceptable drag; the base class repaints the view whenever
    // `dropping` changes.
    if (!dropping) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen outline(Theme::accent().resolve(), 2);
    outline.setDashPattern({3, 2}); // 6 on, 4 off, in units of the pen's width
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 6, 6);
}

} // namespace tarnix
