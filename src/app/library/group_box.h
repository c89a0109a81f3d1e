#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QLabel;

namespace tarnix {

// A titled card of rows, each a label on the left and a value on the
// right, 36 pixels high with a thin separator between two rows. A value
// never grows past its own width, and in a row too narrow for both it gives
// way before the label.
class GroupBox final : public QWidget {
public:
    struct Row {
        QString label;
        // Taken over by the box.
        QWidget* control = nullptr;
    };

    GroupBox(const QString& title, const std::vector<Row>& rows, QWidget* parent = nullptr);

    QLabel* const title;
    QWidget* const panel;
    // The row labels, in order.
    std::vector<QLabel*> labels;
    std::vector<QWidget*> controls;
    std::vector<QWidget*> separators;
};

} // namespace tarnix
