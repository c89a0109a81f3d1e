#include "app/kit/when_edited.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <utility>

namespace tarnix {

namespace {

// A menu holds the keys: one is open, or the bar is being walked by them.
bool inMenu() {
    return QApplication::activePopupWidget() != nullptr ||
           qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

// Qt ends an edit once for each change of the text: the end a menu put off
// would never come again for the same text, so it is owed until the
// keyboard leaves the field for something other than a menu.
class EditEnd final : public QObject {
public:
    EditEnd(QLineEdit& field, std::function<void()> commit)
        : QObject(&field), field_(field), commit_(std::move(commit)) {
        connect(&field, &QLineEdit::editingFinished, this, [this] {
            owed_ = inMenu();
            if (!owed_) commit_();
        });
        // A changed text ends again by itself.
        connect(&field, &QLineEdit::textChanged, this, [this] { owed_ = false; });
        field.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusOut || !owed_) return false;
        if (field_.signalsBlocked()) {
            owed_ = false;
        } else if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !inMenu()) {
            owed_ = false;
            commit_();
        }
        return false;
    }

private:
    QLineEdit& field_;
    std::function<void()> commit_;
    bool owed_ = false;
};

} // namespace

void whenEdited(QLineEdit& field, std::function<void()> commit) { new EditEnd(field, std::move(commit)); }

} // namespace tarnix
