#pragma once

#include <QLabel>
#include <QString>

namespace tarnix {

// A read-only line that shows as much of its text as fits, the rest
// elided where asked, and gives way first when its row is short of room;
// its tooltip and accessible name keep the whole text, unless its owner
// gave it a tooltip or a name of its own, which then stay.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    const QString& fullText() const { return full_; }
    // A new whole text, elided to the width the label has once it has one.
    void setFullText(const QString& text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
    Qt::TextElideMode mode_;
    bool laidOut_ = false;
};

} // namespace tarnix
