/*
 * Shows a line of text with action buttons for a limited time. Each showing replaces the actions,
 * builds a button for each and restarts the hide task; a click goes through the button's index
 * back to the stored action. The actions and the buttons are replaced together, so that an index
 * means the same in both.
 */
#include "app/library/import_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

ImportLine::ImportLine(TaskClock& clock, QWidget* parent)
    : QWidget(parent), text(new QLabel(this)), buttons(new QWidget(this)), hideTask(clock),
      row_(new QHBoxLayout(buttons)) {
    text->setFont(Theme::bodyFont());
    text->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    text->setTextFormat(Qt::PlainText);
    // The text gives way before the buttons.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->setMinimumWidth(40);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(4);
    applySurface(*this, Theme::panel(), Theme::hairline(), 6);
    auto* content = new QHBoxLayout(this);
    content->setContentsMargins(12, 4, 4, 4);
    content->addWidget(text, 1, Qt::AlignVCenter);
    content->addWidget(buttons, 0, Qt::AlignVCenter);
    hide();
}

void ImportLine::show(const QString& line, std::vector<Action> shown, double hideAfter) {
    text->setText(line);
    setAccessibleName(line);
    actions = std::move(shown);
    // takeAt only hands the item over, so the old button and its layout item are both deleted
    // here.
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t index = 0; index < actions.size(); ++index) {
        auto* button = new QPushButton(actions[index].first, buttons);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(Theme::smallFont());
        // The button holds its index, not its action, so a click takes the same path as a direct
        // call of press.
        QObject::connect(button, &QPushButton::clicked, [this, index] { press(int(index)); });
        row_->addWidget(button);
    }
    // Qualified because this class's own show hides the one of QWidget.
    QWidget::show();
    hideTask.start(hideAfter, [this] { hide(); });
}

void ImportLine::press(int index) {
    if (index < 0 || std::size_t(index) >= actions.size()) return;
    // The task is cancelled and the line hidden before the action runs. In the other order, an
    // action that shows the line again would have its new line hidden and its new time cancelled.
    hideTask.cancel();
    hide();
    // A copy: the action may show the line anew.
    const std::function<void()> run = actions[std::size_t(index)].second;
    if (run) run();
}

} // namespace tarnix
