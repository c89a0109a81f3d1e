/*
 * Builds the small form that asks for a name and the pop-up frame that holds it. Return in the
 * field leads to commit(), which hands the text to onCommit and waits for its answer: a refusal is
 * written under the field, success calls onDone. Escape goes to close(), which calls onDone too,
 * so whoever opens the form must set onDone for it to go away. The frame becomes the form's
 * parent, and commit() relies on that parent to make room for a refusal.
 */
#include "app/search/saved_search_namer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// The name field: Return and Escape are the namer's, everything else edits.
class NameField final : public QLineEdit {
public:
    NameField(SavedSearchNamer& namer, const QString& text) : QLineEdit(text, &namer), namer_(namer) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The Enter key of the numeric keypad arrives with KeypadModifier set, so that bit is
        // masked out before the test. Shift+Return and other combinations go on to QLineEdit.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->accept();
            namer_.commit();
            return;
        }
        if (plain && event->key() == Qt::Key_Escape) {
            event->accept();
            namer_.close();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    SavedSearchNamer& namer_;
};

} // namespace

// The field is built from this->initial because the parameter has already been moved from. This
// needs initial to be declared before field in the class, since members are initialised in
// declaration order.
SavedSearchNamer::SavedSearchNamer(QString headingText, QString initial, QWidget* parent)
    : OverlayRootView(parent), headingText(std::move(headingText)), initial(std::move(initial)),
      heading(new QLabel(this)), field(new NameField(*this, this->initial)), message(new QLabel(this)) {
    heading->setText(this->headingText);
    heading->setFont(Theme::emphasisFont());
    heading->setStyleSheet(labelStyle(Theme::text().resolve()));
    heading->setTextFormat(Qt::PlainText);
    field->setPlaceholderText("Name");
    field->setFont(Theme::bodyFont());
    field->setFixedWidth(260);
    message->setFont(Theme::smallDigitsFont());
    message->setStyleSheet(labelStyle(Theme::secondary().resolve()));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(false);
    message->hide();
    onClose = [this] { close(); };

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(6);
    stack->addWidget(heading, 0, Qt::AlignLeft);
    stack->addWidget(field, 0, Qt::AlignLeft);
    stack->addWidget(message, 0, Qt::AlignLeft);
}

void SavedSearchNamer::commit() {
    if (committing) return;
    committing = true;
    if (!onCommit) {
        if (onDone) onDone();
        committing = false;
        return;
    }
    // Exactly as typed: what a name may be is the studio's to say.
    const QPointer<SavedSearchNamer> namer(this);
    // The answer may come after the form is destroyed, so the lambda holds a guarded pointer and
    // checks it first. It checks again after onDone, which may delete the form. Clearing
    // committing comes last, so Return does nothing until the answer has been dealt with.
    onCommit(field->text(), [namer](std::optional<QString> error) {
        if (!namer) return;
        if (error) {
            namer->message->setText(*error);
            namer->message->show();
            if (QWidget* holder = namer->parentWidget()) holder->adjustSize();
        } else if (namer->onDone) {
            namer->onDone();
        }
        if (namer) namer->committing = false;
    });
}

void SavedSearchNamer::close() {
    if (onDone) onDone();
}

void SavedSearchNamer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing replaces the name offered.
    field->setFocus(Qt::PopupFocusReason);
    field->selectAll();
}

NamerPopover::NamerPopover(SavedSearchNamer* namer, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), namer(namer) {
    setPalette(Theme::darkPalette());
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    applySurface(*this, Theme::panel(), Theme::border(), 8);
    namer->setParent(this);
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(namer);
}

void NamerPopover::showUnder(const QWidget& anchor) {
    adjustSize();
    move(anchor.mapToGlobal(QPoint(0, anchor.height() + 4)));
    show();
}

// Runs on each way of hiding, a click outside included, so onClosed needs no separate call from
// those who close the frame.
void NamerPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (onClosed) onClosed();
}

} // namespace tarnix
