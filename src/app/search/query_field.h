#pragma once

#include <QColor>
#include <QString>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

#include "app/kit/responder_chain.h"

class QLabel;

namespace tarnix {

struct TokenRole;

// The text property that marks a pill's characters: its value is the
// pill's fill colour.
inline constexpr int pillProperty = QTextFormat::UserProperty + 1;
// The room kept on each side of a pill, as letter spacing on the character
// next to it.
inline constexpr double pillKern = 6;

// The colour of a token's pill, or nothing for free text.
std::optional<QColor> pillColour(const TokenRole& role);

class QueryField;

// The one-line text of the query field. Return never breaks the line;
// Up, Down, Tab, Return and Escape go to the field's owner first as the
// editing commands "moveUp:", "moveDown:", "insertTab:", "insertNewline:"
// and "cancelOperation:". Its edits are undone through the application's
// one text history. Pills are painted under the text, so a selection lies
// over them.
class FieldEditor final : public QTextEdit, public Responder {
public:
    explicit FieldEditor(QueryField& field);

    // A change of keyboard focus, told one turn of the event loop later.
    std::function<void()> onResponderChange;

    QString text() const { return toPlainText(); }
    // Replaces the whole text, putting the caret at the end; not undoable
    // and not told as an edit.
    void replaceAll(const QString& text);
    // Puts text in place of [from, to) as typing would: undoable and told.
    void insertText(const QString& text, int from, int to);
    // The texts the history's undo and redo put back.
    void restore(const QString& text, int caret);

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    bool command(std::string_view selector);
    void contentsEdited();
    void scheduleResponderChange();

    QueryField& field_;
    // The text and caret the last edit left, the "before" of the next one.
    QString lastText_;
    int lastCaret_ = 0;
    // Set while the text changes by other means than an edit.
    bool quiet_ = false;
};

// The search box at the top of the main window: a 40-pixel capsule with a
// magnifier at its left and one line of query text, whose filter, negation,
// shot-reference and sort tokens show as coloured pills. It decides nothing:
// it tells its owner of edits, editing commands, focus and the magnifier.
class QueryField final : public QWidget {
public:
    explicit QueryField(QWidget* parent = nullptr);

    // The text shown while the query is empty.
    QString placeholderString() const { return placeholderString_; }
    void setPlaceholderString(const QString& text);

    // The text was changed by the person typing, or by appendToken.
    std::function<void()> onChange;
    // Sees each editing command first; true when it handled it.
    std::function<bool(std::string_view selector)> onCommand;
    // Whether the text now has the keyboard.
    std::function<void(bool focused)> onFocus;
    std::function<void()> onMagnifier;

    FieldEditor* const textView;
    QLabel* const placeholder;
    QWidget* const magnifier;

    QString text() const { return textView->text(); }
    // Replaces the whole query; the same text again changes nothing. Never
    // tells onChange.
    void setText(const QString& text);
    void setFocusRing(bool focused);
    // Brings the line back to the top of the text box, keeping its sideways
    // scroll.
    void resetScroll();
    // Puts an accepted completion in place of the token typed up to the
    // caret, with a blank after it unless it ends in ":".
    void completeToken(const QString& completion);
    // Adds a token at the end of the query, as a filter chip does.
    void appendToken(const QString& token);
    // Rebuilds the pills and their colours from the text.
    void applyPills();

    // What the text view reports as the editor changes its text.
    void textDidChange();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPlaceholder();

    QString placeholderString_ = "Search";
    bool focusRing_ = false;
};

} // namespace tarnix
