/*
 * Shows the result of an export with up to two buttons and an optional note, and hides itself
 * again. showExport fills the widgets, stores the two actions and starts the countdown; the
 * countdown, both buttons and dismiss all end in hideNow, which also stops the countdown.
 */
#include "app/main_window/export_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Without a focus policy, a click on the button leaves the keyboard focus where it was.
QPushButton* smallButton(const QString& text, QWidget& parent) {
    auto* button = new QPushButton(text, &parent);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = Theme::smallFont();
    button->setFont(font);
    return button;
}

} // namespace

ExportBanner::ExportBanner(TaskClock& clock, QWidget* parent)
    : QWidget(parent), title(new QLabel(this)), openButton(smallButton({}, *this)),
      revealButton(smallButton("Show in File Manager", *this)), note(new QLabel(this)), hideTask(clock) {
    applySurface(*this, Theme::raised(), Theme::border(), 6);
    title->setFont(Theme::bodyFont());
    title->setStyleSheet(colourStyle(Theme::text().resolve()));
    // Plain text keeps a file or stack name containing characters such as < or & from being read
    // as markup.
    title->setTextFormat(Qt::PlainText);
    note->setFont(Theme::smallFont());
    note->setStyleSheet(colourStyle(Theme::amber().resolve()));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(openButton, 0, Qt::AlignVCenter);
    row->addWidget(revealButton, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(note);
    QObject::connect(openButton, &QPushButton::clicked, [this] { open(); });
    QObject::connect(revealButton, &QPushButton::clicked, [this] { reveal(); });
    // An explicitly hidden child stays hidden when its parent is shown, so nothing appears before
    // the first export.
    hide();
}

void ExportBanner::showExport(const QString& text, const std::optional<QString>& openTitle,
                              std::function<void()> openAction, std::function<void()> revealAction,
                              const QString& noteText) {
    // Every part is set anew on each call, so no note, button title or action of an earlier export
    // remains.
    title->setText(text);
    note->setText(noteText);
    note->setVisible(!noteText.isEmpty());
    openButton->setText(openTitle.value_or(QString()));
    openButton->setVisible(openTitle.has_value());
    onOpen = std::move(openAction);
    onReveal = std::move(revealAction);
    show();
    // Freed with the banner, the task never hides a banner gone.
    hideTask.start(12, [this] { hideNow(); });
}

void ExportBanner::open() {
    if (onOpen) onOpen();
    hideNow();
}

void ExportBanner::reveal() {
    if (onReveal) onReveal();
    hideNow();
}

bool ExportBanner::dismiss() {
    // Tests for an explicit hide, so a banner that was shown inside a window not itself on screen
    // still counts as shown.
    if (isHidden()) return false;
    hideNow();
    return true;
}

void ExportBanner::hideNow() {
    // Without this, a countdown from a notice closed early would keep running.
    hideTask.cancel();
    hide();
}

} // namespace tarnix
