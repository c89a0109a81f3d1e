#pragma once

#include <QLabel>
#include <QString>

namespace tarnix {

// A label of words wrapped within a width of at most `widest`. A layout
// asks a wrapped label's height for the whole width the layout has, which
// for a label held narrower gives too few lines: the rest of the text was
// cut off below. This one answers for the width it will have.
class WrappingLabel final : public QLabel {
public:
    WrappingLabel(const QString& text, int widest, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
};

} // namespace tarnix
