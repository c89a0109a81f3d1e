#pragma once

#include <QLayout>
#include <array>
#include <vector>

namespace tarnix {

// The viewer's row under the range bar, left to right: the title strip, the
// tag chips, the label chips, free room, the readout and the source chip.
// When the row runs short the label chips are dropped first, then the tag
// chips; the strip then narrows (cutting its text in the middle), then the
// source chip, and the readout narrows last (each cutting its text at the
// tail). Nothing lies past the row's edge.
class StripRowLayout final : public QLayout {
public:
    // The views in the order they lie.
    enum Place { strip, tags, labels, readout, source, places };
    struct Views {
        QWidget* strip;
        QWidget* tagChips;
        QWidget* labelChips;
        QWidget* readout;
        QWidget* sourceChip;
    };
    StripRowLayout(QWidget& row, const Views& views, int spacing);
    ~StripRowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QWidget*, places> inOrder() const;
    // Each view's width when nothing gives way; 0 for one that takes no
    // room (no chips, or the source chip hidden).
    std::array<int, places> natural() const;
    // The room views of these widths take, with a gap between two that
    // take any.
    int widthOf(const std::array<int, places>& widths) const;

    Views views_;
    std::vector<QLayoutItem*> items_;
};

} // namespace tarnix
