/*
 * Shows a row of exclusive checkable buttons whose group ids are their positions in segments_, so
 * one index serves selection, menus and onChosen. Clicks travel from the button group to onChosen;
 * setSelectedSegment checks a button without calling it.
 */
#include "app/kit/segmented_control.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/kit/theme.h"

namespace tarnix {

SegmentedControl::SegmentedControl(const QStringList& labels, int segmentWidth, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_.setExclusive(true);
    // The chosen segment carries the accent, as a selected control does.
    setStyleSheet(QString("QToolButton:checked { background-color: %1; color: white; }")
                      .arg(Theme::accentWash().resolve().name(QColor::HexArgb)));
    for (const QString& label : labels) {
        auto* button = new QToolButton(this);
        button->setText(label);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (segmentWidth > 0) button->setMinimumWidth(segmentWidth);
        // Taken before the push_back below, so the first segment gets 0.
        group_.addButton(button, int(segments_.size()));
        row->addWidget(button);
        segments_.push_back(button);
    }
    // idClicked also fires for a click on the segment already selected, so onChosen can repeat an
    // index.
    QObject::connect(&group_, &QButtonGroup::idClicked, [this](int index) {
        if (onChosen) onChosen(index);
    });
}

int SegmentedControl::selectedSegment() const { return group_.checkedId(); }

void SegmentedControl::setSelectedSegment(int index) {
    // An index out of range is ignored here, whereas segment, and with it setMenu, throws.
    if (index < 0 || index >= segmentCount()) return;
    segments_[std::size_t(index)]->setChecked(true);
}

void SegmentedControl::setMenu(int index, QMenu* menu) {
    QToolButton& button = segment(index);
    button.setMenu(menu);
    button.setPopupMode(QToolButton::MenuButtonPopup);
}

} // namespace tarnix
