/*
 * Shows a one-line summary of an outside search result beside a key hint, and reports a press to
 * its owner through one callback. The mouse and the accessible press both end in that callback,
 * which is looked up at the press, so it can be set after construction. The row stays hidden until
 * an update brings a result.
 */
#include "app/library/elsewhere_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "app/kit/accessible_role.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "core/search/elsewhere.h"

namespace tarnix {

namespace {

QLabel* line(QWidget& parent, const QFont& font, const ThemeColor& colour) {
    auto* label = new QLabel(&parent);
    label->setFont(font);
    label->setStyleSheet(labelStyle(colour.resolve()));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ElsewhereRow::ElsewhereRow(QWidget* parent)
    : QWidget(parent), text(line(*this, Theme::bodyFont(), Theme::secondary())),
      key(line(*this, Theme::digitsFont(), Theme::tertiary())) {
    // With its size hint ignored, a long sentence is cut at the space left over instead of
    // widening the window; the minimum below keeps 40 pixels of it.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->setMinimumWidth(40);
    applySurface(*this, Theme::raised(), Theme::hairline(), 6);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(key, 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onWiden) onWiden();
    });
    hide();
}

void ElsewhereRow::update(const std::optional<Elsewhere>& elsewhere, const std::optional<QString>& keyText) {
    if (!elsewhere) {
        hide();
        return;
    }
    const QString sentence = QString::fromStdString(elsewhere->summary());
    text->setText(sentence);
    // The accessible name follows the visible sentence, since the row is announced as one button.
    setAccessibleName(sentence);
    // Without a chord the hint is emptied, so that one from an earlier result can't linger.
    key->setText(keyText.value_or(QString()));
    show();
}

// The first click counts, in a window not yet active too.
void ElsewhereRow::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the press doesn't travel on to the parent widget.
    event->accept();
    if (onWiden) onWiden();
}

} // namespace tarnix
