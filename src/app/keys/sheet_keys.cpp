/*
 * Recognises the search chord inside a sheet or overlay and finds the sheet on a window.
 * handleSheetKeyEquivalent asks isSearchChord first and, on a match, closes through the callback
 * before it queues focusSearch.
 */
#include "app/keys/sheet_keys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "app/keys/key_routing.h"
#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"

namespace tarnix {

QDialog* attachedSheet(const QWidget& window) {
    // Looks at direct children only, so a dialog parented to an inner widget is not found.
    for (QDialog* dialog : window.findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) return dialog;
    return nullptr;
}

bool isSearchChord(const QKeyEvent& event, const QWidget& view) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride) return false;
    const bool typing = editsText(view.window()->focusWidget());
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    if (!chord) return false;
    const Keymap& keymap = KeymapCenter::shared().keymap();
    const auto bound = keymap.bindings.find("search.focus");
    if (bound == keymap.bindings.end()) return false;
    const bool commandChord =
        chord->modifiers.has(KeyChord::Modifiers::cmd) || chord->modifiers.has(KeyChord::Modifiers::ctrl);
    // With / and Ctrl+F both bound, a focused text field leaves only Ctrl+F to match.
    return std::any_of(bound->second.begin(), bound->second.end(),
                       [&](const KeyBinding& binding) { return binding.chord == *chord && (!typing || commandChord); });
}

bool handleSheetKeyEquivalent(const QKeyEvent& event, QWidget& view, const std::function<void()>& close) {
    if (!isSearchChord(event, view)) return false;
    if (close) close();
    // The sheet is gone by then, and the main window has the keyboard again.
    QTimer::singleShot(0, qApp, [] { ResponderChain::sendAction("focusSearch"); });
    return true;
}

} // namespace tarnix
