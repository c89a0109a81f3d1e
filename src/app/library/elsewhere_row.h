#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace tarnix {

struct Elsewhere;

// The clickable row under the results that tells how many more matching
// shots other projects hold, and widens the search to them when clicked.
class ElsewhereRow final : public QWidget {
public:
    explicit ElsewhereRow(QWidget* parent = nullptr);

    QLabel* const text;
    QLabel* const key;
    std::function<void()> onWiden;

    // Shows the row for a result, with the widen action's chord as its key
    // hint when it has one; hides it for none, keeping its texts.
    void update(const std::optional<Elsewhere>& elsewhere, const std::optional<QString>& keyText);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace tarnix
