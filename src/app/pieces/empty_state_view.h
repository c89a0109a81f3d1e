#pragma once

#include <QString>
#include <functional>
#include <variant>

#include "app/kit/elided_label.h"
#include "app/pieces/file_drop_view.h"

class QLabel;

namespace tarnix {

class PrimaryButton;

// The panel a list-like area shows when it has nothing to show: a symbol, a
// title, a line of detail, an action and a hint, centred. It takes files and
// folders dropped on it from outside the application.
class EmptyStateView final : public FileDropView {
public:
    struct FirstRun {
        bool operator==(const FirstRun&) const = default;
    };
    struct NothingIndexed {
        bool operator==(const NothingIndexed&) const = default;
    };
    struct NoProjectsInSearch {
        bool operator==(const NoProjectsInSearch&) const = default;
    };
    struct NoMatch {
        bool operator==(const NoMatch&) const = default;
    };
    // Shots matched, and the user rejected every one of them.
    struct AllRejected {
        bool operator==(const AllRejected&) const = default;
    };
    // A title of the owner's, alone.
    struct Message {
        QString text;
        bool operator==(const Message&) const = default;
    };
    using State = std::variant<Message, FirstRun, NothingIndexed, NoProjectsInSearch, NoMatch, AllRejected>;

    explicit EmptyStateView(QWidget* parent = nullptr);

    std::function<void()> onChooseFolder;
    std::function<void()> onOpenScope;

    QLabel* const glyph;
    ElidedLabel* const title;
    QLabel* const detail;
    PrimaryButton* const action;
    ElidedLabel* const hint;
    QWidget* const column;

    const State& state() const { return state_; }
    void setState(State state);
    // The symbol at 30 pixels; an unknown name leaves the glyph empty.
    void setGlyph(std::string_view symbol);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tapAction();
    void placeColumn();

    State state_ = FirstRun{};
};

} // namespace tarnix
