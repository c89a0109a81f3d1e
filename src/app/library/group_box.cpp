/*
 * Builds a titled card once, in its constructor: a title above a panel, and in the panel a
 * fixed-height line for each row given, with separators between. The labels and controls are also
 * listed by row index, so the owner can reach them later. Nothing is rebuilt after construction.
 */
#include "app/library/group_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

QFont semibold() {
    QFont font = Theme::bodyFont();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

GroupBox::GroupBox(const QString& titleText, const std::vector<Row>& rows, QWidget* parent)
    : QWidget(parent), title(new QLabel(titleText, this)), panel(new QWidget(this)) {
    title->setFont(semibold());
    title->setTextFormat(Qt::PlainText);
    applySurface(*panel, ThemeColor(QColor::fromRgbF(1, 1, 1, 0.05)), ThemeColor(QColor::fromRgbF(1, 1, 1, 0.08)), 10);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    box->addWidget(title, 0, Qt::AlignLeft);
    box->addWidget(panel);

    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    // An entry at index i of labels and controls belongs to row i. Without rows the panel stays
    // empty and so do the lists.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = new QWidget(panel);
        row->setFixedHeight(36);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 0, 12, 0);
        line->setSpacing(8);
        auto* label = new QLabel(rows[i].label, row);
        label->setTextFormat(Qt::PlainText);
        // Fixed at the width of its text, so a shortage of space falls on the control.
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        QWidget* control = rows[i].control;
        // The new parent owns the control from here on and deletes it with the row. The control
        // must not be null.
        control->setParent(row);
        // The control keeps its own width and yields first when space is
        // short; the stretch between takes the slack.
        control->setSizePolicy(QSizePolicy::Maximum, control->sizePolicy().verticalPolicy());
        // Drops a minimum set by the caller, which would otherwise stop the control from
        // shrinking.
        control->setMinimumWidth(0);
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(control, 0, Qt::AlignVCenter);
        inner->addWidget(row);
        labels.push_back(label);
        controls.push_back(control);
        // No separator follows the last row: three rows get two.
        if (i + 1 == rows.size()) continue;
        // Inset by the rows' side margins.
        auto* holder = new QWidget(panel);
        auto* inset = new QHBoxLayout(holder);
        inset->setContentsMargins(12, 0, 12, 0);
        auto* separator = new QFrame(holder);
        separator->setFixedHeight(1);
        separator->setStyleSheet("background: rgba(255, 255, 255, 0.1); border: none;");
        inset->addWidget(separator);
        inner->addWidget(holder);
        separators.push_back(separator);
    }
}

} // namespace tarnix
