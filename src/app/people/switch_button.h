#pragma once

#include <QAbstractButton>

namespace tarnix {

// An on/off switch: a checkable button drawn as a sliding knob in a pill,
// the accent colour when on. Like any button, a click flips it and says so
// through clicked(); setChecked from code does not.
class SwitchButton final : public QAbstractButton {
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnix
