#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tarnix {

// A rounded wash of the accent colour with a title and an optional detail
// of up to three lines; hidden until shown, and never hidden again.
class Banner final : public QWidget {
public:
    explicit Banner(QWidget* parent = nullptr);

    QLabel* const title;
    QLabel* const detail;

    using QWidget::show;
    void show(const QString& title, const QString& detail);
};

// A horizontal rule one pixel high in the border colour.
class Hairline final : public QWidget {
public:
    Hairline();
};

} // namespace tarnix
