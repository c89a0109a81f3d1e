#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QMenu;
class QWidget;

namespace tarnix {

// An item of the menu bar names the action it sends by its selector
// ("newProject", "copyPanelToken"); the item has no target of its own.
void setSelector(QAction& item, std::string_view selector);
// Empty for an item without one.
std::string selector(const QAction& item);
// Titles the Edit menu's Undo or Redo item as desktops do: "Undo " and the
// name of the step it takes, or plain "Undo" for a step without a name.
void titleUndoItem(QAction& item, std::string_view selector, std::string_view stepName = {});

// Something that may answer the menu bar's items: a widget of the key
// window, a window's controller or the application delegate.
class Responder {
public:
    virtual ~Responder() = default;
    // Whether it takes the selector at all; the first in the chain that does
    // decides, even to leave the item disabled.
    virtual bool answers(std::string_view selector) const = 0;
    // Whether the item may be chosen now; it may also retitle or check it.
    virtual bool validate(std::string_view selector, QAction& item) {
        (void)selector;
        (void)item;
        return true;
    }
    virtual void perform(std::string_view selector, QAction& item) = 0;
};

// The way an item travels: the key window's focus widget and its ancestors
// (a text field or an editable text view answering the editing items, each
// with its own history of typing), then the controller of that
// window, then the window itself (close, minimize, zoom, full screen), then
// the application (quit, hide, bring all to front) and its delegate. An item
// nobody answers is disabled. Used on the GUI thread.
class ResponderChain {
public:
    // The application delegate, at the end of every chain; it outlives the
    // menus.
    explicit ResponderChain(Responder& application);
    ResponderChain(const ResponderChain&) = delete;
    ResponderChain& operator=(const ResponderChain&) = delete;
    ~ResponderChain();

    // The controller that answers for a window, until the window goes.
    static void setWindowResponder(QWidget& window, Responder& responder);
    // Marks a text view whose typing, once given, becomes a step of the
    // window's (a field that adds what is typed on Return and empties):
    // with no typing of its own to take back, Undo and Redo go on to the
    // window's steps instead of standing greyed.
    static void handUndoOn(QWidget& textView);

    // The first that answers the selector now, or nothing.
    Responder* target(std::string_view selector) const;
    // The controller that answers for the window, or nothing.
    static Responder* windowResponder(const QWidget& window);
    // Sends the selector as an item without a target would, through the
    // application's chain (the one made last); false when nobody took it.
    static bool sendAction(std::string_view selector);

    // Validates the menu's items each time it opens and enables them again
    // when it closes, so that shortcuts are judged when pressed; items
    // triggered go to their target after another validation.
    void attach(QMenu& menu);
    // What choosing the item does: nothing when it is not valid now.
    void trigger(QAction& item);
    // Enables the menu's items as the chain answers them now.
    void validate(QMenu& menu);

private:
    struct TextField;
    struct TextView;
    struct Window;
    struct Application;

    Responder& application_;
    // Stand-ins for the widgets they are pointed at while asked.
    std::unique_ptr<TextField> textField_;
    std::unique_ptr<TextView> textView_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Application> standard_;
};

} // namespace tarnix
