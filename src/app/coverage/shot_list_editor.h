#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace tarnix {

// The text area of the shot list: Return continues a bullet list, exactly
// Ctrl+Return finishes and Escape gives up.
class ShotListTextView final : public QPlainTextEdit {
public:
    explicit ShotListTextView(QWidget* parent = nullptr);

    std::function<void()> onDone;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void continueList();
};

// A plain-text editor for a project's checklist written as a shot list. It
// knows nothing of the format: it hands the whole text back on Done.
class ShotListEditor final : public QWidget {
public:
    explicit ShotListEditor(QWidget* parent = nullptr);

    std::function<void(const QString& text)> onDone;
    std::function<void()> onCancel;

    ShotListTextView* const textView;
    QPushButton* const done;
    QPushButton* const cancel;
    QLabel* const hint;

    // A fresh edit: the text, no undo back to an earlier list, the caret at
    // the end with the keyboard.
    void setText(const QString& text);
    QString text() const { return textView->toPlainText(); }

    void finish();
    void cancelTapped();
};

} // namespace tarnix
