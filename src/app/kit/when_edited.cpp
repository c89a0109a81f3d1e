#include "app/kit/when_edited.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QWidget>
#include <utility>

namespace tarnix {

namespace {

// A menu holds the keys: one is open, or the bar is being walked by them.
bool inMenu() {
    return QApplication::activePopupWidget() != nullptr ||
           qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

const char* const editEndName = "tarnix-edit-end";

// Qt ends an edit once for each change of the text: the end a menu put off
// would never come again for the same text, so it is owed until the
// keyboard leaves the field for something other than a menu. The menu bar
// taken with Alt gives the keyboard back to the field only when it is left
// by the keys; a click elsewhere takes the keyboard from the bar, and the
// field never loses it a second time.
class EditEnd final : public QObject {
public:
    EditEnd(QLineEdit& field, std::function<void()> commit)
        : QObject(&field), field_(field), commit_(std::move(commit)) {
        setObjectName(editEndName);
        connect(&field, &QLineEdit::editingFinished, this, [this] {
            owed_ = inMenu();
            if (!owed_) commit_();
        });
        // A changed text ends again by itself.
        connect(&field, &QLineEdit::textChanged, this, [this] { owed_ = false; });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (owed_ && now != &field_ && !inMenu()) pay();
        });
        field.installEventFilter(this);
    }

    bool owed() const { return owed_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusOut || !owed_) return false;
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !inMenu()) pay();
        return false;
    }

private:
    void pay() {
        owed_ = false;
        if (!field_.signalsBlocked()) commit_();
    }

    QLineEdit& field_;
    std::function<void()> commit_;
    bool owed_ = false;
};

} // namespace

void whenEdited(QLineEdit& field, std::function<void()> commit) { new EditEnd(field, std::move(commit)); }

bool stillEditing(const QLineEdit& field) {
    // The window's own keyboard: it stays the field's while another
    // window is active.
    if (field.window()->focusWidget() == &field) return true;
    const auto* end = static_cast<const EditEnd*>(field.findChild<QObject*>(editEndName, Qt::FindDirectChildrenOnly));
    return end != nullptr && end->owed();
}

} // namespace tarnix
