#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/base/date.h"

class QFrame;
class QLabel;

namespace tarnix {

class PartButton;

// One shooting day drawn as a time line of parts: each part a block from
// its start to its end with a row of sample frames over a coloured bar and
// its label below, hour marks along the bottom. Choosing a part (click,
// Space, Return or the accessible press) hands its key to the owner. It
// knows nothing of the studio. 104 pixels high; on the GUI thread.
class DayStripView final : public QWidget {
public:
    struct Part {
        QString key;
        // The tooltip, and the start of the accessible name.
        QString name;
        QString label;
        Date start;
        Date end;
        // Left to right; an absent picture leaves its box empty.
        std::vector<std::optional<QImage>> frames;
    };

    static constexpr int height = 104;

    explicit DayStripView(QWidget* parent = nullptr);

    const std::vector<Part>& parts() const { return parts_; }
    // Throws away every block, label and hour mark and makes them anew.
    void setParts(std::vector<Part> parts);

    std::function<void(const QString& key)> onChoose;
    std::vector<PartButton*> buttons;
    std::vector<QLabel*> labels;
    // In time order; each keeps its time in the property "time" (seconds
    // since 1970).
    std::vector<QLabel*> hours;
    QFrame* const axis;

    // The colours of the parts, taken in turn.
    static std::array<QColor, 6> palette();
    // The earliest start and the latest end; none when there are no parts
    // or the end is not after the start.
    std::optional<std::pair<Date, Date>> span() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    std::vector<Part> parts_;
};

// One part of the strip: its frames clipped to the block, and the bar in its
// colour under them. Takes the keyboard focus.
class PartButton final : public QAbstractButton {
public:
    PartButton(const DayStripView::Part& part, QColor colour, QWidget* parent = nullptr);

    std::function<void()> onClick;
    const std::vector<std::optional<QImage>>& frames() const { return frames_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::optional<QImage>> frames_;
    QColor colour_;
};

} // namespace tarnix
