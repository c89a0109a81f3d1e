/*
 * Routes an action, named by a selector string stored on its QAction, to the first object that
 * answers it. Qt's own text widgets and windows are no Responders, so the chain keeps adapters
 * that speak for them. target re-points the text and window adapters as it walks, so its result
 * must be used before target is called again. Opening a menu, triggering an item and sendAction
 * each resolve the target anew and validate it, so the outcome follows the focus at that moment.
 */
#include "app/kit/responder_chain.h"
#include "app/kit/typed_children.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <initializer_list>

namespace tarnix {

namespace {

// Dynamic properties keep these marks on the Qt object itself, so no table has to be cleaned up
// when an item or view goes.
constexpr char selectorProperty[] = "tarnix.selector";
constexpr char handsUndoOnProperty[] = "tarnix.handsUndoOn";

// Lives on the window as its child, so the link goes with the window.
class WindowResponder final : public QObject {
public:
    // The object name is what the lookups pass to childOfType. The responder is only referenced,
    // so it must last as long as the link does.
    WindowResponder(QWidget& window, Responder& responder) : QObject(&window), responder(responder) {
        setObjectName("tarnix.windowResponder");
    }
    Responder& responder;
};

// The application's chain, for actions sent without an item.
ResponderChain* current = nullptr;

// A null candidate counts as not answering, so the result of a failed cast can be passed straight
// in.
Responder* answering(Responder* candidate, std::string_view selector) {
    return candidate != nullptr && candidate->answers(selector) ? candidate : nullptr;
}

bool oneOf(std::string_view selector, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), selector) != names.end();
}

} // namespace

// Speaks for a QLineEdit. validate and perform use the pointer unchecked, so they must follow an
// answers that returned true.
struct ResponderChain::TextField final : Responder {
    QPointer<QLineEdit> field;

    bool answers(std::string_view selector) const override {
        // Claiming a selector ends the walk even if validate then refuses it: in a field with no
        // typing to take back, Undo is greyed and does not pass to the window.
        return field && oneOf(selector, {"undo", "redo", "cut", "copy", "paste", "delete", "selectAll"});
    }
    bool validate(std::string_view selector, QAction&) override {
        if (selector == "undo") return field->isUndoAvailable();
        if (selector == "redo") return field->isRedoAvailable();
        // A read-only field still offers Copy for its selection, but not Cut or Delete.
        if (oneOf(selector, {"cut", "delete"})) return field->hasSelectedText() && !field->isReadOnly();
        if (selector == "copy") return field->hasSelectedText();
        if (selector == "paste") return !field->isReadOnly();
        return true;
    }
    void perform(std::string_view selector, QAction&) override {
        if (selector == "undo") field->undo();
        if (selector == "redo") field->redo();
        if (selector == "cut") field->cut();
        if (selector == "copy") field->copy();
        if (selector == "paste") field->paste();
        // Without a selection del would remove the character after the cursor; validate has
        // already required one.
        if (selector == "delete") field->del();
        if (selector == "selectAll") field->selectAll();
    }
};

// A text view the person types in (the shot list, a field of many lines);
// one only shown for reading is no place for the editing items.
struct ResponderChain::TextView final : Responder {
    QPointer<QTextEdit> rich;
    QPointer<QPlainTextEdit> plain;
    bool handsUndoOn = false;

    // qobject_cast gives null for other widgets, so pointing at a button clears whatever view was
    // set before, and answers then declines. At most one of the two pointers is set.
    void pointAt(QWidget* widget) {
        rich = qobject_cast<QTextEdit*>(widget);
        plain = qobject_cast<QPlainTextEdit*>(widget);
        if (rich && rich->isReadOnly()) rich = nullptr;
        if (plain && plain->isReadOnly()) plain = nullptr;
        handsUndoOn = widget != nullptr && widget->property(handsUndoOnProperty).toBool();
    }
    QTextDocument* document() const { return rich ? rich->document() : plain ? plain->document() : nullptr; }
    // Needs one of the two pointers set; answers makes sure of it by asking for the document
    // first.
    bool hasSelection() const { return rich ? rich->textCursor().hasSelection() : plain->textCursor().hasSelection(); }

    bool answers(std::string_view selector) const override {
        if (document() == nullptr) return false;
        // A view whose typing is given as a step of the window's keeps
        // Undo and Redo only while it has typing of its own to take back.
        if (handsUndoOn && selector == "undo") return document()->isUndoAvailable();
        if (handsUndoOn && selector == "redo") return document()->isRedoAvailable();
        return oneOf(selector, {"undo", "redo", "cut", "copy", "paste", "delete", "selectAll"});
    }
    bool validate(std::string_view selector, QAction&) override {
        if (selector == "undo") return document()->isUndoAvailable();
        if (selector == "redo") return document()->isRedoAvailable();
        if (oneOf(selector, {"cut", "copy", "delete"})) return hasSelection();
        // Paste needs no read-only check here, since pointAt has already dropped read-only views.
        return true;
    }
    void perform(std::string_view selector, QAction&) override {
        if (selector == "undo") rich ? rich->undo() : plain->undo();
        if (selector == "redo") rich ? rich->redo() : plain->redo();
        if (selector == "cut") rich ? rich->cut() : plain->cut();
        if (selector == "copy") rich ? rich->copy() : plain->copy();
        if (selector == "paste") rich ? rich->paste() : plain->paste();
        // textCursor returns a copy, yet removing text through it edits the shared document, so
        // the cursor need not be set back on the view.
        if (selector == "delete")
            rich ? rich->textCursor().removeSelectedText() : plain->textCursor().removeSelectedText();
        if (selector == "selectAll") rich ? rich->selectAll() : plain->selectAll();
    }
};

// Speaks for the active window. Without one the pointer is null and the selectors pass on down the
// chain.
struct ResponderChain::Window final : Responder {
    QPointer<QWidget> window;

    bool answers(std::string_view selector) const override {
        return window && oneOf(selector, {"performClose", "performMiniaturize", "performZoom", "toggleFullScreen"});
    }
    bool validate(std::string_view selector, QAction& item) override {
        // Retitled while validating, so the menu names what the item would do now: a full-screen
        // window offers "Exit Full Screen".
        if (selector == "toggleFullScreen")
            item.setText(window->isFullScreen() ? "Exit Full Screen" : "Enter Full Screen");
        return true;
    }
    void perform(std::string_view selector, QAction&) override {
        if (selector == "performClose") window->close();
        if (selector == "performMiniaturize") window->showMinimized();
        if (selector == "performZoom") window->isMaximized() ? window->showNormal() : window->showMaximized();
        if (selector == "toggleFullScreen") window->isFullScreen() ? window->showNormal() : window->showFullScreen();
    }
};

// Keeps the default validate, so the items it answers stay enabled. What it answers does not reach
// the delegate, which comes after it.
struct ResponderChain::Application final : Responder {
    bool answers(std::string_view selector) const override {
        return oneOf(selector, {"terminate", "hide", "arrangeInFront"});
    }
    void perform(std::string_view selector, QAction&) override {
        if (selector == "terminate") {
            QApplication::quit();
            return;
        }
        // This desktop hides an application by minimizing its windows.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Top-level widgets include hidden ones, such as closed menus; showing those would
            // bring up windows nobody opened.
            if (!window->isVisible() || window->isMinimized() == (selector == "hide")) continue;
            if (selector == "hide") {
                window->showMinimized();
            } else {
                window->showNormal();
                window->raise();
            }
        }
    }
};

// The length is passed along because a string_view need not end in a null character.
void setSelector(QAction& item, std::string_view selector) {
    item.setProperty(selectorProperty, QString::fromUtf8(selector.data(), qsizetype(selector.size())));
}

// A property that was not set reads as an invalid QVariant, which turns into an empty string.
std::string selector(const QAction& item) { return item.property(selectorProperty).toString().toStdString(); }

// "redo" with the step "Move" gives "Redo Move"; a selector other than "redo" is titled as Undo.
void titleUndoItem(QAction& item, std::string_view selector, std::string_view stepName) {
    QString title = selector == "redo" ? "Redo" : "Undo";
    if (!stepName.empty()) title += " " + QString::fromUtf8(stepName.data(), qsizetype(stepName.size()));
    item.setText(title);
}

ResponderChain::ResponderChain(Responder& application)
    : application_(application), textField_(std::make_unique<TextField>()), textView_(std::make_unique<TextView>()),
      window_(std::make_unique<Window>()), standard_(std::make_unique<Application>()) {
    current = this;
}

ResponderChain::~ResponderChain() {
    // An older chain going away leaves a newer one in place. Once the current chain goes, no
    // earlier one is put back and sendAction returns false.
    if (current == this) current = nullptr;
}

Responder* ResponderChain::windowResponder(const QWidget& window) {
    auto* link = childOfType<WindowResponder>(window, "tarnix.windowResponder", Qt::FindDirectChildrenOnly);
    return link != nullptr ? &link->responder : nullptr;
}

void ResponderChain::handUndoOn(QWidget& textView) { textView.setProperty(handsUndoOnProperty, true); }

bool ResponderChain::sendAction(std::string_view selector) {
    if (current == nullptr) return false;
    Responder* responder = current->target(selector);
    // validate and perform need an item to read or retitle; this one is thrown away afterwards.
    QAction item;
    setSelector(item, selector);
    if (responder == nullptr || !responder->validate(selector, item)) return false;
    responder->perform(selector, item);
    return true;
}

void ResponderChain::setWindowResponder(QWidget& window, Responder& responder) {
    // The old link has to go first: with two children of the same name, a lookup could find the
    // stale one.
    delete childOfType<WindowResponder>(window, "tarnix.windowResponder", Qt::FindDirectChildrenOnly);
    new WindowResponder(window, responder);
}

Responder* ResponderChain::target(std::string_view selector) const {
    QWidget* window = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    // With the focus nowhere or in another window, the walk begins at the active window itself.
    // With no active window it begins at the focus widget, if there is one.
    if (window != nullptr && (focus == nullptr || focus->window() != window)) focus = window;
    // parentWidget does not stop at a window's edge: from a dialog with a parent, the walk goes on
    // through the parent window's widgets. Only the active window's controller is asked after
    // that.
    for (QWidget* widget = focus; widget != nullptr; widget = widget->parentWidget()) {
        // The order matters for widgets that are Responders themselves: a line edit's adapter is
        // asked before the widget, a text view's after it, so a text view can take over the
        // editing items and a line edit cannot.
        textField_->field = qobject_cast<QLineEdit*>(widget);
        if (Responder* found = answering(textField_.get(), selector)) return found;
        if (Responder* found = answering(dynamic_cast<Responder*>(widget), selector)) return found;
        textView_->pointAt(widget);
        if (Responder* found = answering(textView_.get(), selector)) return found;
    }
    if (window != nullptr)
        if (auto* link = childOfType<WindowResponder>(*window, "tarnix.windowResponder", Qt::FindDirectChildrenOnly))
            if (Responder* found = answering(&link->responder, selector)) return found;
    // Set even when null, so that the window of an earlier call is forgotten.
    window_->window = window;
    if (Responder* found = answering(window_.get(), selector)) return found;
    if (Responder* found = answering(standard_.get(), selector)) return found;
    return answering(&application_, selector);
}

void ResponderChain::validate(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        if (item->isSeparator() || item->menu() != nullptr) continue;
        const std::string name = selector(*item);
        // Items of menus that answer their own items keep their state.
        if (name.empty()) continue;
        // Whoever answers names the step, if it has one.
        if (name == "undo" || name == "redo") titleUndoItem(*item, name);
        Responder* responder = target(name);
        item->setEnabled(responder != nullptr && responder->validate(name, *item));
    }
}

void ResponderChain::attach(QMenu& menu) {
    // The menu is the connection's context, so the connection ends with it, but the chain is
    // captured as a bare pointer and must outlive the menu.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this, &menu] { validate(menu); });
    // Qt does not fire the shortcut of a disabled action. If Copy stayed grey after the menu
    // closed, its shortcut would stay dead even once text was selected.
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&menu] {
        for (QAction* item : menu.actions())
            if (!selector(*item).empty()) item->setEnabled(true);
    });
    // Only items present now, with their selectors set, are connected. One added later is
    // validated on opening but does not reach trigger.
    for (QAction* item : menu.actions()) {
        if (selector(*item).empty()) continue;
        QObject::connect(item, &QAction::triggered, item, [this, item] { trigger(*item); });
    }
}

void ResponderChain::trigger(QAction& item) {
    const std::string name = selector(item);
    Responder* responder = target(name);
    // Validated again because a shortcut can arrive while the menu is shut and its items are
    // enabled regardless of state.
    if (responder != nullptr && responder->validate(name, item)) responder->perform(name, item);
}

} // namespace tarnix
