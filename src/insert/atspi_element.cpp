/*
 * Presents an application on the AT-SPI bus through the attribute names of AccessibleElement.
 * applicationElement finds the application by process id and wraps it; its children and menu bar
 * are then fetched as they are asked for, each wrapped in an element of its own. Calls that may
 * wait on the other application first go through mayCall, which applies the one deadline set by
 * answerBy, so a long walk ends early with what it has. Key bindings are turned into a key and
 * mask by keyEquivalent and kept in the element.
 */
#include "insert/atspi_element.h"

#include <atspi/atspi.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <utility>

namespace tarnix {

namespace {

// libatspi gives an application 0.8 s a call, less than a busy editor may
// take to answer; a stuck one is waited for as long as the Mac's
// accessibility interface would.
constexpr std::chrono::milliseconds longestAnswer{6000};
constexpr std::chrono::milliseconds startupAnswer{15000};

// One deadline for the whole process: answerBy sets it and mayCall reads it, whichever element is
// asking.
std::optional<std::chrono::steady_clock::time_point>& deadline() {
    static std::optional<std::chrono::steady_clock::time_point> by;
    return by;
}

// Whether a call to the other application may start now; if so, it is
// given at most what is left before the deadline.
bool mayCall() {
    if (!deadline()) return true;
    // Cut to whole milliseconds, so 0.4 ms left counts as 0 and no call starts.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline() - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // With 2500 ms left both limits become 2500; with 10000 left they are 6000 and 10000.
    atspi_set_timeout(static_cast<gint>(std::min(left, longestAnswer).count()),
                      static_cast<gint>(std::min(left, startupAnswer).count()));
    return true;
}

// Errors of the calls only say the other side could not answer, which the
// caller reads as an unreadable attribute.
struct ErrorSink {
    // GLib wants the error location null when a call starts, so loops that reuse one sink clear it
    // before each call.
    GError* error = nullptr;
    ~ErrorSink() { clear(); }
    void clear() {
        if (error != nullptr) g_error_free(error);
        error = nullptr;
    }
    // Lets a sink be passed as &error where the C functions take a GError**.
    GError** operator&() { return &error; }
    bool failed() const { return error != nullptr; }
};

// The element of an application that shows nothing on the bus.
class NoApplication final : public AccessibleElement {
public:
    AXValue attribute(const std::string&) const override { return {}; }
    bool performAction(const std::string&) override { return false; }
};

class AtspiElement final : public AccessibleElement {
public:
    // Takes over the caller's reference to the accessible, which the destructor releases; copying
    // is deleted because two owners would release it twice.
    AtspiElement(AtspiAccessible* accessible, bool isApplication)
        : accessible_(accessible), isApplication_(isApplication) {}
    ~AtspiElement() override {
        if (accessible_ != nullptr) g_object_unref(accessible_);
    }
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

    AXValue attribute(const std::string& name) const override {
        // An application without a menu bar gives a null element here, and other elements give
        // nothing; axElementAttribute returns null for both.
        if (name == "AXMenuBar") return isApplication_ ? AXValue(menuBar()) : AXValue();
        if (name == "AXChildren") return children();
        if (name == "AXEnabled") {
            if (!mayCall()) return {};
            AtspiStateSet* states = atspi_accessible_get_state_set(accessible_);
            if (states == nullptr) return {};
            const bool enabled = atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
            // The state set is a reference of our own, so the answer is taken out before it is
            // released.
            g_object_unref(states);
            return enabled;
        }
        if (name == "AXMenuItemCmdChar") {
            if (auto key = equivalent().key) return *key;
            return {};
        }
        if (name == "AXMenuItemCmdModifiers") {
            if (auto mask = equivalent().mask) return *mask;
            return {};
        }
        return {};
    }

    bool performAction(const std::string& action) override {
        if (action != "AXPress") return false;
        const int index = pressIndex();
        // Finding the action may have used up the time, so the deadline is asked about again
        // before the press.
        if (index < 0 || !mayCall()) return false;
        AtspiAction* actions = atspi_accessible_get_action_iface(accessible_);
        ErrorSink error;
        const bool done = atspi_action_do_action(actions, index, &error) && !error.failed();
        g_object_unref(actions);
        return done;
    }

private:
    std::vector<ElementRef> children() const {
        std::vector<ElementRef> list;
        if (!mayCall()) return list;
        ErrorSink error;
        const gint count = atspi_accessible_get_child_count(accessible_, &error);
        // Asking before each child also shortens the timeout to what is left. When time runs out
        // the children fetched so far are returned, and a child that cannot be fetched is skipped.
        for (gint i = 0; i < count && mayCall(); ++i) {
            error.clear();
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, i, &error))
                list.push_back(std::make_shared<AtspiElement>(child, false));
        }
        return list;
    }

    // Toolkits put the menu bar right under a window, or a level further
    // in; a deeper search would walk every widget of every window.
    ElementRef menuBar() const {
        // Windows are depth 1, so the elements looked at lie at depths 1, 2 and 3; the children of
        // those at depth 3 are not fetched.
        constexpr int deepest = 3;
        std::deque<std::pair<ElementRef, int>> work;
        for (ElementRef& window : children()) work.emplace_back(std::move(window), 1);
        while (!work.empty()) {
            auto [element, depth] = std::move(work.front());
            work.pop_front();
            // The cast holds because children() puts nothing but AtspiElement in its list.
            auto* atspi = static_cast<AtspiElement*>(element.get());
            if (!mayCall()) return nullptr;
            ErrorSink error;
            if (atspi_accessible_get_role(atspi->accessible_, &error) == ATSPI_ROLE_MENU_BAR) return element;
            if (depth < deepest)
                for (ElementRef& child : atspi->children()) work.emplace_back(std::move(child), depth + 1);
        }
        return nullptr;
    }

    // The index of the "Press" action, -1 when there is none.
    int pressIndex() const {
        AtspiAction* actions = atspi_accessible_get_action_iface(accessible_);
        if (actions == nullptr) return -1;
        int found = -1;
        ErrorSink error;
        const gint count = mayCall() ? atspi_action_get_n_actions(actions, &error) : 0;
        for (gint i = 0; i < count && found < 0 && mayCall(); ++i) {
            error.clear();
            gchar* name = atspi_action_get_action_name(actions, i, &error);
            if (name != nullptr && std::string(name) == "Press") found = i;
            // g_free accepts null, so a name that could not be read needs no case of its own.
            g_free(name);
        }
        g_object_unref(actions);
        return found;
    }

    // Reads the binding once and keeps it, since findMenuItem asks the same item for its key and
    // then its mask. A binding that could not be read is kept too, as no key and no mask, and is
    // not asked for again.
    const KeyEquivalent& equivalent() const {
        if (equivalent_) return *equivalent_;
        std::string binding;
        if (const int index = pressIndex(); index >= 0 && mayCall()) {
            AtspiAction* actions = atspi_accessible_get_action_iface(accessible_);
            ErrorSink error;
            gchar* text = atspi_action_get_key_binding(actions, index, &error);
            if (text != nullptr) binding = text;
            g_free(text);
            g_object_unref(actions);
        }
        equivalent_ = keyEquivalent(binding);
        return *equivalent_;
    }

    AtspiAccessible* accessible_;
    bool isApplication_;
    // Mutable because the const attribute() fills it. The outer optional tells whether the binding
    // was read, the ones inside whether it had a key and a known mask.
    mutable std::optional<KeyEquivalent> equivalent_;
};

} // namespace

KeyEquivalent keyEquivalent(const std::string& binding) {
    const QString text = QString::fromStdString(binding).trimmed();
    if (text.isEmpty()) return {};
    // The key is what follows the last "+", unless the key is "+" itself.
    QString key;
    QString modifiers;
    // "Ctrl++" gives key "+" and modifiers "Ctrl"; splitting at the last plus would leave the key
    // empty.
    if (text.endsWith("++")) {
        key = "+";
        modifiers = text.chopped(2);
    } else {
        // "Ctrl+Alt+V" splits into "Ctrl+Alt" and "V". "F5" has no plus, so all of it is the key
        // and there are no modifiers.
        const qsizetype plus = text.lastIndexOf('+');
        key = text.mid(plus + 1);
        modifiers = plus < 0 ? QString() : text.left(plus);
    }
    if (key.isEmpty()) return {};
    // The mask starts as none, so the early return for an unknown modifier leaves a key without a
    // mask, which findMenuItem never matches.
    KeyEquivalent equivalent{key.toLower().toStdString(), std::nullopt};
    long mask = 0;
    bool command = false;
    for (const QString& word : modifiers.split('+', Qt::SkipEmptyParts)) {
        if (word == "Ctrl")
            command = true;
        else if (word == "Shift")
            mask |= 1;
        else if (word == "Alt")
            mask |= 2;
        else if (word == "Meta")
            mask |= 4;
        else
            return equivalent;
    }
    // Ctrl has no bit of its own; its absence sets 8. "Ctrl+Shift+V" gives 1, "Shift+V" gives 1 |
    // 8 = 9.
    equivalent.mask = command ? mask : mask | 8;
    return equivalent;
}

// Takes effect from the next mayCall on; a call already waiting keeps the timeout it started with.
void answerBy(std::optional<std::chrono::steady_clock::time_point> by) { deadline() = by; }

ElementRef applicationElement(int pid) {
    // Runs once per process and the result is kept: after a failed start, later calls get the
    // element without a menu bar.
    static const bool ready = [] {
        if (atspi_init() < 0) return false;
        // These limits serve calls made with no deadline set, for which mayCall leaves the
        // timeouts alone.
        atspi_set_timeout(static_cast<gint>(longestAnswer.count()), static_cast<gint>(startupAnswer.count()));
        return true;
    }();
    AtspiAccessible* found = nullptr;
    if (ready) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        ErrorSink error;
        const gint count = desktop != nullptr && mayCall() ? atspi_accessible_get_child_count(desktop, &error) : 0;
        for (gint i = 0; i < count && found == nullptr && mayCall(); ++i) {
            error.clear();
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (application == nullptr) continue;
            error.clear();
            // An id read with an error is no match, whatever its value. Applications that do not
            // match are released at once; the reference to the one that does passes to the
            // AtspiElement below.
            if (mayCall() && static_cast<int>(atspi_accessible_get_process_id(application, &error)) == pid &&
                !error.failed())
                found = application;
            else
                g_object_unref(application);
        }
        if (desktop != nullptr) g_object_unref(desktop);
    }
    // Never null, so callers may dereference the result without a check.
    if (found == nullptr) return std::make_shared<NoApplication>();
    return std::make_shared<AtspiElement>(found, true);
}

} // namespace tarnix
