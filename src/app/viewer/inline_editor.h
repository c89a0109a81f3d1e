#pragma once

#include <QLineEdit>
#include <functional>

namespace tarnix {

// The one-line text field the viewer edits notes and tags in, laid over its
// rows: Return and Escape are its own keys, never the window's, and losing
// the keyboard is told once per edit.
class InlineEditor final : public QLineEdit {
public:
    explicit InlineEditor(QWidget* parent = nullptr);

    std::function<void()> onReturn;
    std::function<void()> onEscape;
    // The keyboard went elsewhere while the field was being edited.
    std::function<void()> onEditingEnded;

    // Shows the field holding the text, all of it selected, with the
    // keyboard in it.
    void open(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace tarnix
