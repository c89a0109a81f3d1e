#pragma once

#include <QLabel>
#include <QString>

namespace tarnix {

// A one-line status that gives way first when its row is short of room:
// what does not fit is cut at the end, and the whole text stays selectable
// in its tooltip and accessible name.
class StatusLine final : public QLabel {
public:
    explicit StatusLine(QWidget* parent = nullptr);

    const QString& status() const { return status_; }
    void setStatus(const QString& status);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString status_;
};

} // namespace tarnix
