#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace tarnix {

// The thin bar under the lanes: the current stack's running time against
// its target, how far a preview has played, and a click or drag that seeks.
// The drawer sets its values and redraws it.
class StackProgressView final : public QWidget {
public:
    explicit StackProgressView(QWidget* parent = nullptr);

    double total = 0;
    double elapsed = 0;
    std::optional<double> target;
    // A fraction 0 ... 1 of the total.
    std::function<void(double)> onSeek;

    // What the bar spans: the larger of the total and the target, never 0.
    double span() const;
    // The fraction of the total at a point across the bar.
    double fractionAt(double x) const;

    // The colours of the bar's parts.
    static QColor trackColour();
    static QColor lengthColour();
    static QColor progressColour();
    static QColor tickColour();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void seek(double x);
};

} // namespace tarnix
