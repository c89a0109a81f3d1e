/*
 * Edits one line of query text and shows its recognised tokens as coloured pills. A text change
 * reaches contentsEdited, which pushes the whole text before and after onto the shared undo
 * history and then calls textDidChange, where the pills are rebuilt, the placeholder is shown or
 * hidden and the owner is told. Replacing the text from code, or putting it back from the history,
 * raises a quiet flag first, so that it is not recorded as a new edit. A pill is a character
 * format set from the tokenizer's range, and the editor's paintEvent reads those formats back to
 * draw the rounded shapes before the text. Arrow, Return, Escape and Tab keys are offered to the
 * owner as named commands before the editor acts on them.
 */
#include "app/search/query_field.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <variant>

#include "app/kit/accessible_role.h"
#include "app/kit/overloaded.h"
#include "app/kit/style_colours.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "core/search/query_parser.h"
#include "domain/search/completion.h"

namespace tarnix {

namespace {

constexpr int fieldHeight = 40;
constexpr int lineHeight = 24;
// A pill is drawn this far past its characters at each end. It stays below the 6 of pillKern, the
// spacing added to the neighbouring character.
constexpr double pillOutset = 5;

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// One edit of a query's text, kept as the whole text before and after, so
// that undoing it never depends on what the pills did to the formats.
class FieldEdit final : public QUndoCommand {
public:
    FieldEdit(FieldEditor& editor, QString before, int beforeCaret, QString after, int afterCaret, bool typing)
        : editor_(&editor), before_(std::move(before)), after_(std::move(after)), beforeCaret_(beforeCaret),
          afterCaret_(afterCaret), typing_(typing) {
        setText("Typing");
    }

    // Keystrokes in a row are undone together, as one word of typing.
    int id() const override { return typing_ ? 1 : -1; }
    // The history offers a following command with the same id. It is absorbed when it continues
    // exactly where this one stopped, in the same editor: "c", "ca", "cat" become one step from ""
    // to "cat". The before side stays, so one undo returns to the text and caret from before the
    // first keystroke.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = dynamic_cast<const FieldEdit*>(other);
        if (next == nullptr || !next->typing_ || next->editor_ != editor_ || next->before_ != after_) return false;
        after_ = next->after_;
        afterCaret_ = next->afterCaret_;
        return true;
    }
    void undo() override {
        if (editor_) editor_->restore(before_, beforeCaret_);
    }
    void redo() override {
        // Pushed after the edit was made: the first redo is the edit itself.
        if (!applied_) {
            applied_ = true;
            return;
        }
        if (editor_) editor_->restore(after_, afterCaret_);
    }

private:
    // The history can outlive the editor. The pointer then turns null, and undo and redo of this
    // step do nothing.
    QPointer<FieldEditor> editor_;
    QString before_;
    QString after_;
    int beforeCaret_;
    int afterCaret_;
    bool typing_;
    bool applied_ = false;
};

// The magnifier at the field's left, which opens the saved searches.
class MagnifierButton final : public QWidget {
public:
    explicit MagnifierButton(QWidget* parent) : QWidget(parent), icon(new QLabel(this)) {
        setFixedSize(26, 26);
        icon->setPixmap(systemSymbol("magnifyingglass", 13, Theme::tertiary().resolve(), SymbolWeight::regular));
        icon->setGeometry(0, 0, 26, 26);
        icon->setAlignment(Qt::AlignCenter);
        // The label covers the whole button, so it lets the mouse through and the press arrives at
        // the button itself.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName("Saved searches");
        // Activation by assistive technology takes the same path as a press. onTap is looked up at
        // that moment, so it may be set after construction.
        setAccessibleRole(*this, QAccessible::Button, [this] {
            if (onTap) onTap();
        });
    }

    std::function<void()> onTap;
    QLabel* const icon;

protected:
    // Acts at the press, without tracking the release.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (onTap) onTap();
    }
};

// One line: breaks in pasted text become blanks.
QString oneLine(QString text) {
    // The pair goes first: "a\r\nb" becomes "a b", where replacing the two characters singly would
    // leave two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QChar('\n'), QChar(' '));
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar::ParagraphSeparator, QChar(' '));
    text.replace(QChar::LineSeparator, QChar(' '));
    return text;
}

} // namespace

std::optional<QColor> pillColour(const TokenRole& role) {
    return std::visit(Overloaded{
                          [](const TokenRole::Text&) -> std::optional<QColor> { return std::nullopt; },
                          [](const TokenRole::Negative&) -> std::optional<QColor> { return Theme::rose().resolve(); },
                          [](const FilterPredicate& predicate) -> std::optional<QColor> {
                              // Filters are coloured by the kind of their attribute; a kind
                              // without a colour of its own still gets a pill, in the secondary
                              // colour. An empty result from this function means no pill at all.
                              switch (Completion::kindOfAttribute(predicate.attribute)) {
                              case Completion::Kind::person:
                                  return Theme::green().resolve();
                              case Completion::Kind::tag:
                                  return Theme::blue().resolve();
                              case Completion::Kind::camera:
                                  return Theme::teal().resolve();
                              default:
                                  return Theme::secondary().resolve();
                              }
                          },
                          [](const TokenRole::Like&) -> std::optional<QColor> { return Theme::pink().resolve(); },
                          [](const TokenRole::Takes&) -> std::optional<QColor> { return Theme::pink().resolve(); },
                          [](const ResultOrder&) -> std::optional<QColor> { return Theme::secondary().resolve(); },
                      },
                      role.value);
}

FieldEditor::FieldEditor(QueryField& field) : QTextEdit(&field), field_(field) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame);
    // When the owner does not take Tab, it moves the focus instead of putting a tab character into
    // the query.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    // The history is the application's, shared by all text editing.
    document()->setUndoRedoEnabled(false);
    setFont(Theme::largeBodyFont());
    document()->setDefaultFont(Theme::largeBodyFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    // The caret takes the text colour; the text itself is coloured by
    // the pills pass.
    colours.setColor(QPalette::Text, Theme::accent().resolve());
    colours.setColor(QPalette::Highlight, withAlpha(Theme::accent().resolve(), 0.35));
    colours.setColor(QPalette::HighlightedText, Theme::text().resolve());
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setCursorWidth(2);
    // This signal also comes for changes of format, so contentsEdited compares texts before it
    // records anything.
    connect(this, &QTextEdit::textChanged, this, [this] { contentsEdited(); });
    // A caret move reports the focus as well, so onFocus can be called many times in a row with
    // the same value.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (field_.onFocus) field_.onFocus(hasFocus());
    });
}

// The quiet flag keeps the signals of setPlainText from being recorded. Since textDidChange is not
// called either, the caller has to refresh the pills and the placeholder, as setText does. The
// last text is read back from the document because contentsEdited compares against that same form.
void FieldEditor::replaceAll(const QString& text) {
    quiet_ = true;
    setPlainText(oneLine(text));
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
    quiet_ = false;
    lastText_ = toPlainText();
    lastCaret_ = caret.position();
}

void FieldEditor::insertText(const QString& text, int from, int to) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // Replaces the selected range as one change, so the completion is one undo step; with from
    // equal to to it is a plain insertion. The quiet flag stays down, so the change is recorded
    // and told.
    cursor.insertText(oneLine(text));
    setTextCursor(cursor);
}

// Runs inside an undo or redo, so it must not push a new command: the quiet flag sees to that. The
// caret is held within the text, and the owner is told at the end, since to it an undo is a change
// of query like typing.
void FieldEditor::restore(const QString& text, int caret) {
    quiet_ = true;
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(caret, 0, int(text.size())));
    setTextCursor(cursor);
    quiet_ = false;
    lastText_ = text;
    lastCaret_ = cursor.position();
    field_.textDidChange();
}

void FieldEditor::contentsEdited() {
    if (quiet_) return;
    const QString now = toPlainText();
    // A change of formats alone, such as the pills pass.
    if (now == lastText_) return;
    const int caret = textCursor().position();
    // A change of length by exactly one counts as a keystroke, whether a character came or went:
    // "cat" to "ca" can merge with its neighbours, while a paste of five characters stays a step
    // of its own.
    const bool typing = std::abs(int(now.size()) - int(lastText_.size())) == 1;
    Theme::textUndoManager().push(new FieldEdit(*this, lastText_, lastCaret_, now, caret, typing));
    // Stored before textDidChange, because its pills pass changes formats and fires textChanged
    // again. The nested call then finds equal texts and returns; in the other order it would
    // record the same edit twice.
    lastText_ = now;
    lastCaret_ = caret;
    field_.textDidChange();
}

// True means the key is used up. For a command the owner declines, false lets the caller go on to
// the editor's own handling.
bool FieldEditor::command(std::string_view selector) {
    if (field_.onCommand && field_.onCommand(selector)) return true;
    // Return never breaks the one line.
    return selector == "insertNewline:";
}

bool FieldEditor::event(QEvent* event) {
    // Before Qt's focus chain takes Tab.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but with Shift, Control or another modifier held the key
        // goes on to the normal handling.
        if (key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            command("insertTab:"))
            return true;
    }
    return QTextEdit::event(event);
}

void FieldEditor::keyPressEvent(QKeyEvent* event) {
    // Shift still counts as plain, so that Shift with Up or Down can extend the selection below.
    // With other modifiers the selector stays empty and the key goes on to the undo check and the
    // base class.
    const bool plain = (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
    std::string_view selector;
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Up:
            selector = "moveUp:";
            break;
        case Qt::Key_Down:
            selector = "moveDown:";
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            selector = "insertNewline:";
            break;
        case Qt::Key_Escape:
            selector = "cancelOperation:";
            break;
        default:
            break;
        }
    }
    if (!selector.empty() && command(selector)) {
        event->accept();
        return;
    }
    // The text is one line: Up and Down go to its start and its end, as a
    // one-line text view does elsewhere, rather than nowhere.
    if (selector == "moveUp:" || selector == "moveDown:") {
        QTextCursor caret = textCursor();
        caret.movePosition(selector == "moveUp:" ? QTextCursor::Start : QTextCursor::End,
                           event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(caret);
        event->accept();
        return;
    }
    // Caught before the base class, whose own undo would find nothing: the document's history is
    // switched off in the constructor.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->matches(QKeySequence::Undo) ? Theme::textUndoManager().undo() : Theme::textUndoManager().redo();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void FieldEditor::paintEvent(QPaintEvent* event) {
    {
        // This painter lives in a scope of its own because the base class opens another on the
        // same viewport, and two may not be active at once. Painting first also puts the pills
        // beneath the text and the selection.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF scrolled(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (layout == nullptr || layout->lineCount() == 0) continue;
            const QPointF origin = layout->position() + scrolled;
            std::optional<QColor> fill;
            int runStart = 0;
            // Closes the run that began at runStart and ends before end. Without a fill the run
            // was a gap between pills and nothing is drawn. Characters from x = 30 to x = 70 give
            // a pill from 25 to 75.
            const auto drawRun = [&](int end) {
                if (!fill) return;
                const QTextLine line = layout->lineForTextPosition(runStart);
                if (!line.isValid()) return;
                const double left = line.cursorToX(runStart);
                const double right = line.cursorToX(end);
                const QRectF pill(origin.x() + left - pillOutset, origin.y() + line.y(), right - left + 2 * pillOutset,
                                  line.height());
                QPainterPath path;
                path.addRoundedRect(pill, 5, 5);
                painter.fillPath(path, *fill);
            };
            // Neighbouring fragments with the same fill join into one run, since other format
            // differences can split a pill. For "tag:a cat" with a pill on the first five
            // characters, the run opens at 0 and is drawn when the fragment at 5 has no colour.
            for (QTextBlock::iterator piece = block.begin(); !piece.atEnd(); ++piece) {
                const QTextFragment fragment = piece.fragment();
                const int start = fragment.position() - block.position();
                const QVariant value = fragment.charFormat().property(pillProperty);
                const std::optional<QColor> colour =
                    value.isValid() ? std::optional<QColor>(value.value<QColor>()) : std::nullopt;
                if (colour == fill) continue;
                drawRun(start);
                fill = colour;
                runStart = start;
            }
            // A pill that reaches the end of the line has no later fragment to close it. The
            // block's length counts its separator, hence the minus one.
            drawRun(block.length() - 1);
        }
    }
    QTextEdit::paintEvent(event);
}

void FieldEditor::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    scheduleResponderChange();
}

void FieldEditor::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    scheduleResponderChange();
}

void FieldEditor::scheduleResponderChange() {
    // By the next turn the focus has settled, and the listener asks for it then. The timer is tied
    // to this editor and is dropped if the editor goes first.
    QTimer::singleShot(0, this, [this] {
        if (onResponderChange) onResponderChange();
    });
}

bool FieldEditor::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

// The text goes in through the ordinary cursor, so it is recorded and told like any other edit.
void FieldEditor::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) textCursor().insertText(oneLine(source->text()));
}

bool FieldEditor::answers(std::string_view selector) const {
    return selector == "undo" || selector == "redo" || selector == "cut" || selector == "copy" || selector == "paste" ||
           selector == "delete" || selector == "selectAll";
}

// Undo and redo follow the shared history, so they can be available through an edit made in
// another text. Paste and select all fall through to true.
bool FieldEditor::validate(std::string_view selector, QAction&) {
    if (selector == "undo") return Theme::textUndoManager().canUndo();
    if (selector == "redo") return Theme::textUndoManager().canRedo();
    if (selector == "cut" || selector == "copy" || selector == "delete") return textCursor().hasSelection();
    return true;
}

void FieldEditor::perform(std::string_view selector, QAction&) {
    if (selector == "undo") Theme::textUndoManager().undo();
    if (selector == "redo") Theme::textUndoManager().redo();
    if (selector == "cut") cut();
    if (selector == "copy") copy();
    if (selector == "paste") paste();
    if (selector == "delete") textCursor().removeSelectedText();
    if (selector == "selectAll") selectAll();
}

QueryField::QueryField(QWidget* parent)
    : QWidget(parent), textView(new FieldEditor(*this)), placeholder(new QLabel("Search", this)),
      magnifier(new MagnifierButton(this)) {
    textView->onResponderChange = [this] {
        if (onFocus) onFocus(textView->hasFocus());
    };
    // The cast holds because the initializer above creates this very type; the header sees a plain
    // QWidget, as the class is local to this file.
    static_cast<MagnifierButton*>(magnifier)->onTap = [this] {
        if (onMagnifier) onMagnifier();
    };
    placeholder->setFont(Theme::largeBodyFont());
    placeholder->setStyleSheet(labelStyle(Theme::tertiary().resolve()));
    // The label lies over the text view, so presses pass through it and place the caret.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder->setTextFormat(Qt::PlainText);
    setFixedHeight(fieldHeight);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Giving the focus to the field hands it to the text view, so the outer widget never holds the
    // keyboard itself.
    setFocusProxy(textView);
    setAccessibleName("Search");
    setAccessibleRole(*this, QAccessible::EditableText);
    setFocusRing(false);
}

void QueryField::setPlaceholderString(const QString& text) {
    placeholderString_ = text;
    placeholder->setText(text);
}

void QueryField::setText(const QString& text) {
    // Returning early leaves the caret and the scroll where they are when the owner sends back the
    // text already shown.
    if (text == this->text()) return;
    textView->replaceAll(text);
    applyPills();
    showPlaceholder();
    resetScroll();
    // Repeated a turn later, to undo any scrolling that pending events still cause.
    QTimer::singleShot(0, this, [this] { resetScroll(); });
}

void QueryField::setFocusRing(bool focused) {
    focusRing_ = focused;
    update();
}

void QueryField::resetScroll() {
    QScrollBar* bar = textView->verticalScrollBar();
    if (bar->value() != bar->minimum()) bar->setValue(bar->minimum());
}

void QueryField::completeToken(const QString& completion) {
    const QTextCursor caret = textView->textCursor();
    const int cursor = caret.selectionStart();
    // Without a fragment at the caret the completion is inserted there. Otherwise the typed part
    // is replaced: with a start of 4 and the caret at 10, "tag:beach" takes the place of [4, 10)
    // and a blank follows. After a completion ending in ":" the value can be typed directly.
    const std::optional<Completions::Fragment> typed = Completions::fragment(text().toStdString(), cursor);
    const int from = typed ? int(typed->start) : cursor;
    const QString insertion = completion.endsWith(':') ? completion : completion + ' ';
    textView->insertText(insertion, from, cursor);
    applyPills();
}

void QueryField::appendToken(const QString& token) {
    const QString trimmed = text().trimmed();
    // The trailing blank lets the next word be typed at once: "cat " and "tag:a" give "cat tag:a
    // ". setText stays silent, so onChange is called here.
    setText(trimmed.isEmpty() ? token + ' ' : trimmed + ' ' + token + ' ');
    if (onChange) onChange();
}

void QueryField::applyPills() {
    QTextDocument* document = textView->document();
    const QString string = document->toPlainText();
    const int length = int(string.size());
    QTextCursor cursor(document);
    // Groups the format changes into one, so the document reports them together when the block
    // ends.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFont(Theme::largeBodyFont());
    plain.setForeground(Theme::text().resolve());
    // Replaces the formats of the whole text rather than merging, which clears the pills and
    // spacing of the previous pass. The later marks merge, so they add to this base.
    cursor.setCharFormat(plain);
    QTextCharFormat kern;
    kern.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    kern.setFontLetterSpacing(pillKern);
    const auto mark = [&cursor](int from, int to, const QTextCharFormat& format) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    };
    for (const QueryToken& token : QueryParser::tokenize(string.toStdString())) {
        const int start = int(token.start);
        const int end = int(token.end);
        // Empty ranges, and ranges that end past the text, are skipped, so the cursor is never
        // sent beyond the document.
        if (end - start < 1 || end > length) continue;
        const std::optional<QColor> colour = pillColour(token.role);
        if (!colour) continue;
        QTextCharFormat pill;
        pill.setForeground(*colour);
        pill.setProperty(pillProperty, withAlpha(*colour, 0.18));
        mark(start, end, pill);
        // The spacing sits on the characters around the pill, not on its own. In "x tag:a y" the
        // pill covers [2, 7) and the blanks at 7 and 1 are widened. At either end of the text
        // there is no such character.
        if (end < length) mark(end, end + 1, kern);
        if (start > 0) mark(start - 1, start, kern);
    }
    cursor.endEditBlock();
    // The pill shapes are drawn by paintEvent and reach past the characters, so the whole viewport
    // is repainted.
    textView->viewport()->update();
}

void QueryField::textDidChange() {
    applyPills();
    showPlaceholder();
    if (onChange) onChange();
}

void QueryField::showPlaceholder() { placeholder->setVisible(text().isEmpty()); }

void QueryField::mousePressEvent(QMouseEvent* event) {
    textView->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void QueryField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = focusRing_;
    const double width = focused ? 1.5 : 1;
    // The pen is centred on the outline, so the shape is drawn in by half its width: 0.75 for the
    // 1.5 ring. Otherwise the widget's edge would cut the stroke.
    const QRectF capsule = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(focused ? Theme::accent().resolve() : Theme::hairline().resolve(), width));
    painter.setBrush(Theme::raised().resolve());
    painter.drawRoundedRect(capsule, 20, 20);
}

void QueryField::resizeEvent(QResizeEvent*) {
    const int middle = height() / 2;
    magnifier->move(8, middle - magnifier->height() / 2);
    const int left = magnifier->x() + magnifier->width() + 4;
    // At a width of 300 the text starts at 8 + 26 + 4 = 38 and gets 300 - 38 - 12 = 250. The lower
    // bound keeps a very narrow field from asking for a negative width.
    const int wide = std::max(0, width() - left - 12);
    textView->setGeometry(left, middle - lineHeight / 2, wide, lineHeight);
    const int tall = placeholder->sizeHint().height();
    placeholder->setGeometry(left, middle - tall / 2, wide, tall);
}

} // namespace tarnix
