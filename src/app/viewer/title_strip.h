#pragma once

#include <QString>
#include <QWidget>

namespace tarnix {

// The clip's name and the facts of the shown shot in one line: the name
// bright, the facts dimmer, cut in the middle when the row is short.
class TitleStrip final : public QWidget {
public:
    explicit TitleStrip(QWidget* parent = nullptr);

    void setTitle(const QString& name, const QString& facts);
    // As a person reads it: the name, then " · " and the facts.
    QString text() const;
    // What it shows at its width: the whole text, or the text cut in its
    // middle.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString facts_;
};

} // namespace tarnix
