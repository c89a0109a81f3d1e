#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/kit/theme.h"
#include "domain/search/completion.h"

class QLabel;
class QVBoxLayout;

namespace tarnix {

// One offered completion: a dot in its kind's colour, its value and, kept
// whole while the value gives way, its detail. A press acts at once; the
// pointer entering it tells the list.
class CompletionRow final : public QWidget {
public:
    CompletionRow(const Completion& completion, QWidget* parent = nullptr);

    // The dot's colour for a completion of this kind.
    static const ThemeColor& tint(Completion::Kind kind);

    std::function<void()> onTap;
    std::function<void()> onHover;
    bool isSelected = false;
    QWidget* const dot;
    QLabel* const title;
    QLabel* const detail;

    void setSelected(bool selected);

protected:
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString value_;
};

// The drop-down of completions under the query field. It shows what it is
// given, keeps at most one row selected and tells of a row pressed; what a
// completion does is the owner's business. Hidden exactly while it has no
// items. A choice made by hand, with the keys or the pointer, survives a
// refill that still offers the same token.
class CompletionList final : public QWidget {
public:
    explicit CompletionList(QWidget* parent = nullptr);

    std::function<void(const Completion&)> onPick;
    std::vector<Completion> items;
    std::optional<int> selection;
    bool chosenByHand = false;

    // New completions; with selectFirst and no hand-made choice still on
    // offer, the first row is selected.
    void setItems(std::vector<Completion> completions, bool selectFirst);
    // One row down (+1) or up (-1), wrapping at both ends.
    void moveSelection(int step);
    // The selected item, else the first; what Tab takes.
    std::optional<Completion> current() const;
    std::optional<Completion> item(int index) const;
    // Empties and hides the list, forgetting the choice.
    void clear();

    const std::vector<CompletionRow*>& rows() const { return rows_; }

    QSize sizeHint() const override;

private:
    void pick(int index);
    void hover(int index);
    void restyle();

    QVBoxLayout* column_;
    std::vector<CompletionRow*> rows_;
};

} // namespace tarnix
