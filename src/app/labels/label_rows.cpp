/*
 * Prepares the rows of an outline as texts, colours and rectangles, and builds the check boxes for
 * choosing packs. For a label or a gap, fill() sets the texts first; layout() then measures them
 * and divides the given cell, so a layout is outdated once a text changes. These rows draw nothing
 * themselves. PackRow is a real widget: update() sets its boxes and the set it reports from, and a
 * click changes that set and passes it to onChange.
 */
#include "app/labels/label_rows.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/kit/wrapping_label.h"
#include "app/labels/labels_controller.h"

namespace tarnix {

namespace {

// Fixed widths in pixels, so that names and counts line up from row to row whatever they say.
constexpr int checkWidth = 150;
constexpr int countWidth = 64;
constexpr int spacing = 8;

RowText rowText(const QFont& font, const ThemeColor& colour, QString text = {}) {
    RowText row;
    row.text = std::move(text);
    row.font = font;
    // The colour is settled here; a later change of theme reaches the row only when its colour is
    // set again.
    row.colour = colour.resolve();
    return row;
}

// With a little room over the advance, which the eliding measures more
// finely than it, so that a text given its own width is never cut short.
int widthOf(const RowText& text) {
    return text.shown && !text.text.isEmpty() ? QFontMetrics(text.font).horizontalAdvance(text.text) + 4 : 0;
}

QString joined(const std::vector<std::string>& words, const QString& separator) {
    QStringList list;
    for (const std::string& word : words) list << QString::fromStdString(word);
    return list.join(separator);
}

} // namespace

GroupRow::GroupRow()
    : name(rowText(Theme::titleFont(), Theme::text())), key(rowText(Theme::smallDigitsFont(), Theme::secondary())),
      meta(rowText(Theme::smallDigitsFont(), Theme::secondary())) {}

// The name and the key get their full widths from the left, and the meta text sits at the right
// edge in what remains.
GroupRow::Layout GroupRow::layout(const QRect& cell) const {
    const QRect inner = cell.adjusted(0, 8, 0, 0);
    Layout placed;
    placed.name = QRect(inner.left(), inner.top(), widthOf(name), inner.height());
    placed.key = QRect(placed.name.right() + 1 + spacing, inner.top(), widthOf(key), inner.height());
    // QRect::right() is the last pixel inside, hence the ones added around here. In a cell 400
    // wide with a name of 100 and a key of 50, the key ends at 157 and 399 - 157 - 8 leaves 234; a
    // meta text of 60 then starts at 340. With no room left its width is 0, not negative.
    const int metaWidth = std::min(widthOf(meta), std::max(0, inner.right() - placed.key.right() - spacing));
    placed.meta = QRect(inner.right() + 1 - metaWidth, inner.top(), metaWidth, inner.height());
    return placed;
}

LabelRow::LabelRow()
    : check(rowText(Theme::bodyFont(), Theme::text())),
      mine(rowText(Theme::smallDigitsFont(), Theme::accent(), "yours")),
      prompt(rowText(Theme::bodyFont(), Theme::secondary())), count(rowText(Theme::digitsFont(), Theme::secondary())),
      note(rowText(Theme::smallDigitsFont(), Theme::red())) {}

// Sets everything the row shows from one definition and its counts. It also stores dimmed and
// inherited, from which recolour() later finds the plain colours again.
void LabelRow::fill(const LabelDefinition& definition, std::int64_t shots, std::int64_t total, const QString& text,
                    bool fromAllProjects) {
    const bool on = definition.enabled;
    const bool shipped = definition.pack.has_value();
    dimmed = !on;
    inherited = fromAllProjects;

    checked = on;
    check.text = QString::fromStdString(definition.value);
    check.font = shipped ? Theme::bodyFont() : Theme::emphasisFont();
    check.colour = (on ? Theme::text() : Theme::tertiary()).resolve();

    // Labels from a pack carry no owner's mark, and layout() then gives its room to the prompt.
    mine.shown = !shipped;
    mine.text = inherited ? "all projects" : "yours";
    mine.colour = (inherited ? Theme::secondary() : Theme::accent()).resolve();

    prompt.text = text;
    prompt.colour = (on ? Theme::secondary() : Theme::tertiary()).resolve();

    count.text = on ? LabelsController::countText(shots) : QString("off");
    count.colour = (on ? Theme::secondary() : Theme::tertiary()).resolve();

    // With nothing indexed, a count of zero says nothing about the label, so no note appears.
    // Otherwise the note marks the two extremes: of 500 shots, 0 or at least 350 show it, while 1
    // to 349 do not.
    if (total > 0 && on) {
        const double share = double(shots) / double(total);
        note.shown = shots == 0 || share >= 0.7;
    } else {
        note.shown = false;
    }
    // The text is set for a label that is on even when the note stays hidden: 10 of 500 also gets
    // "on nearly everything". Readers must go by note.shown, as layout() and tooltipAt() do.
    if (on) {
        if (shots == 0) {
            note.text = "matches nothing";
            note.tooltip = "Nothing matches it. Reword it, make it less strict, or switch it off.";
        } else {
            // Whole percent, cut toward zero; counted in integers so that
            // 350 of 500 is 70 and not a hair under it.
            const std::int64_t percent = total > 0 ? shots * 100 / total : 0;
            note.text = "on nearly everything";
            note.tooltip = QString("On %1% of your shots. Filtering by it barely narrows anything.").arg(percent);
        }
    }
    tooltip = shipped ? "Double-click to change how strict it is." : "Double-click to edit.";
}

// Turns the texts beside the name white for an emphasized row, the prompt slightly fainter, and
// back again. The way back relies on what fill() stored, so fill() has to come first.
void LabelRow::recolour(bool emphasized) {
    if (emphasized) {
        QColor white(Qt::white);
        white.setAlphaF(0.85f);
        prompt.colour = white;
        count.colour = mine.colour = note.colour = QColor(Qt::white);
        return;
    }
    prompt.colour = count.colour = (dimmed ? Theme::tertiary() : Theme::secondary()).resolve();
    mine.colour = (inherited ? Theme::secondary() : Theme::accent()).resolve();
    note.colour = Theme::red().resolve();
}

// Works inward from both edges: x is the first free pixel on the left, end the one just past the
// free room on the right. In a cell 600 wide, a pack's label without a note has x at 158 and end
// at 528, so its prompt gets 370.
LabelRow::Layout LabelRow::layout(const QRect& cell, int boxSide) const {
    Layout placed;
    placed.check = QRect(cell.left(), cell.top(), checkWidth, cell.height());
    placed.box = QRect(cell.left() + 2, cell.center().y() - boxSide / 2, boxSide, boxSide);
    // The title fills the rest of the check column: with a box of 16 it starts at 24 and is 126
    // wide, ending where the column ends.
    placed.title = QRect(placed.box.right() + 1 + 6, cell.top(),
                         std::max(0, placed.check.right() - placed.box.right() - 6), cell.height());
    int x = placed.check.right() + 1 + spacing;
    if (mine.shown) {
        placed.mine = QRect(x, cell.top(), widthOf(mine), cell.height());
        x = placed.mine.right() + 1 + spacing;
    }
    placed.count = QRect(cell.right() + 1 - countWidth, cell.top(), countWidth, cell.height());
    int end = placed.count.left() - spacing;
    if (note.shown) {
        // The note is placed before the prompt and so takes room from it. It is narrowed itself
        // only when less than its own width is left after the mark.
        const int noteWidth = std::min(widthOf(note), std::max(0, end - x));
        placed.note = QRect(end - noteWidth, cell.top(), noteWidth, cell.height());
        end = placed.note.left() - spacing;
    }
    // The prompt takes what is left, and is the first to be cut short.
    placed.prompt = QRect(x, cell.top(), std::max(0, end - x), cell.height());
    return placed;
}

// The layout must be the one made for the cell that the point lies in. Outside a shown note the
// whole row shares one tooltip.
QString LabelRow::tooltipAt(const Layout& placed, const QPoint& point) const {
    if (note.shown && placed.note.contains(point)) return note.tooltip;
    return tooltip;
}

GapRow::GapRow()
    : text(rowText(Theme::bodyFont(), Theme::secondary())), show(rowText(Theme::bodyFont(), Theme::accent(), "Show")),
      name(rowText(Theme::bodyFont(), Theme::accent(), QString::fromUtf8("Name it…"))) {}

void GapRow::fill(std::int64_t size, const std::vector<std::string>& context, const std::vector<std::string>& nearest,
                  const LabelCategory& category) {
    QStringList parts{LabelsController::countText(size) + " shots with no " +
                      QString::fromStdString(category.name).toLower() + " word"};
    // Empty lists add no part, so no stray separator is left. Context words have single spaces
    // around their dot and the parts have double, which keeps the groups apart to the eye.
    if (!context.empty()) parts << joined(context, QString::fromUtf8(" · "));
    if (!nearest.empty()) parts << "nearest " + joined(nearest, ", ");
    text.text = parts.join(QString::fromUtf8("  ·  "));
    tooltip.clear();
}

// Placed from the right, so the two actions keep their full widths and the text gives way. In a
// cell 500 wide with actions of 60 and 40, they start at 440 and 388, and the text gets 352 from
// the indent at 24.
GapRow::Layout GapRow::layout(const QRect& cell) const {
    const QRect inner = cell.adjusted(24, 0, 0, 0);
    Layout placed;
    const int nameWidth = widthOf(name);
    const int showWidth = widthOf(show);
    placed.name = QRect(inner.right() + 1 - nameWidth, inner.top(), nameWidth, inner.height());
    placed.show = QRect(placed.name.left() - 12 - showWidth, inner.top(), showWidth, inner.height());
    placed.text = QRect(inner.left(), inner.top(), std::max(0, placed.show.left() - 12 - inner.left()), inner.height());
    return placed;
}

PackRow::PackRow(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* title = new QLabel("What do you shoot?", this);
    title->setFont(Theme::titleFont());
    colourLabel(*title, Theme::text());
    auto* detail = new WrappingLabel("Each adds words for that kind of work. Choose as many as apply.", 640, this);
    detail->setFont(Theme::bodyFont());
    colourLabel(*detail, Theme::secondary());
    stack->addWidget(title);
    stack->addWidget(detail);
    stack->addSpacing(4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(4);
    int place = 0;
    for (const LabelPack& pack : LabelPack::optional()) {
        // "Product & Review": an ampersand here is a character, not a mnemonic.
        auto* box = new QCheckBox(QString::fromStdString(pack.name).replace("&", "&&"), this);
        box->setFont(Theme::bodyFont());
        box->setToolTip(QString::fromStdString(pack.detail) + " " + QString::number(pack.labels.size()) + " words.");
        box->setMinimumWidth(190);
        // Three to a row: the fifth pack, at place 4, goes to row 1, column 1.
        grid->addWidget(box, place / 3, place % 3, Qt::AlignLeft);
        // clicked comes from the user and not from setChecked(), so update() does not set off
        // onChange.
        QObject::connect(box, &QCheckBox::clicked, this, [this, box] { changed(box); });
        boxes.emplace_back(pack, box);
        ++place;
    }
    for (int column = 0; column < 3; ++column) grid->setColumnMinimumWidth(column, 190);
    // An empty fourth column takes the spare width, which keeps the three columns of boxes
    // together on the left.
    grid->setColumnStretch(3, 1);
    stack->addLayout(grid);
}

// A pack that is chosen but not changeable is shown ticked and locked. With a and b chosen and
// only a changeable, b is locked, c can still be ticked, and the set reported afterwards may hold
// a and c but not b.
void PackRow::update(const std::set<std::string>& chosen, const std::set<std::string>& changeable) {
    enabled = changeable;
    for (const auto& [pack, box] : boxes) {
        box->setChecked(chosen.contains(pack.id));
        box->setEnabled(changeable.contains(pack.id) || !chosen.contains(pack.id));
    }
}

// Adds the clicked pack to the set last given by update(), or takes it out, so clicks add up until
// the next update().
void PackRow::changed(QCheckBox* sender) {
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [&](const auto& pair) { return pair.second == sender; });
    if (found == boxes.end()) return;
    if (sender->isChecked())
        enabled.insert(found->first.id);
    else
        enabled.erase(found->first.id);
    // The owner gets the whole set, not just the pack that changed.
    if (onChange) onChange(enabled);
}

} // namespace tarnix
