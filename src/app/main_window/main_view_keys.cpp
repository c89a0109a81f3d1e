#include "app/main_window/main_view_keys.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTimer>
#include <variant>
#include <vector>

#include "app/keys/keymap_center.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_maximize.h"
#include "app/main_window/main_view_shortcuts.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/voice_note_flow.h"
#include "core/search/query_parser.h"

namespace tarnix {

namespace {

// The menu bar shows the chord on the action's own item, which runs it.
bool shownInMenus(const std::string& action, const KeyChord& chord) {
    return KeymapCenter::shared().menuChord(action) == chord ||
           loopMenuChord(KeymapCenter::shared().keymap(), action) == chord;
}

// The query without its sort words, the rest joined by single spaces, and
// the order's word at its end unless the order is best.
QString withOrder(const QString& text, ResultOrder order) {
    QString rest = text;
    const std::vector<QueryToken> tokens = QueryParser::tokenize(text.toStdString());
    // From the last, so that the places of the earlier ones still hold.
    for (auto word = tokens.rbegin(); word != tokens.rend(); ++word)
        if (std::holds_alternative<ResultOrder>(word->role.value))
            rest.replace(qsizetype(word->start), qsizetype(word->end - word->start), " ");
    QStringList words = rest.split(' ', Qt::SkipEmptyParts);
    if (order != ResultOrder::best) words << QString::fromStdString(token(order));
    return words.join(' ');
}

// Acted on at the press and again at the release of their key.
bool isHeld(std::string_view actionID) {
    return actionID == "transport.stop" || actionID == "transport.shuttleForward" ||
           actionID == "transport.shuttleReverse" || actionID == "note.voice";
}

} // namespace

KeyRoute MainViewKeys::routeOf(const KeyChord& chord, const QKeyEvent& event, bool keyEquivalent) const {
    const QWidget* focused = surface_.view().window()->focusWidget();
    const KeyRouteInput input{editsText(focused) || (queryField_ && queryField_->hasFocus()), shortcuts_.showing(),
                              keyEquivalent, state_.keyContext(drawer_.expanded())};
    const KeymapCenter& center = KeymapCenter::shared();
    return routeKey(
        chord, input, event.text().isEmpty() ? std::nullopt : std::optional<QString>(event.text()),
        [&](const KeyChord& pressed, KeyContext context) { return center.actionID(pressed, context); },
        [&](const std::string& action) { return center.menuChord(action); });
}

bool MainViewKeys::handleKeyDown(const QKeyEvent& event, bool keyEquivalent) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    if (!chord) return false;
    return act(routeOf(*chord, event, keyEquivalent), *chord, event);
}

bool MainViewKeys::act(const KeyRoute& route, const KeyChord& chord, const QKeyEvent& event) {
    switch (route.kind) {
    case KeyRoute::Kind::ignore:
        return false;
    case KeyRoute::Kind::swallow:
        return true;
    case KeyRoute::Kind::typeIntoSearch:
        if (!queryField_) return false;
        typeIntoSearch(event.text());
        return true;
    case KeyRoute::Kind::perform:
        break;
    }
    if (route.action == "search.focus" && shortcuts_.showing()) shortcuts_.hide();
    // The story area's own keys on the grid go by key, not by action, so
    // they are taken from real key presses only: a menu item run through
    // its chord does what the item says.
    if (state_.storyMode && state_.focus == MainViewState::Focus::grid && chord.modifiers.raw == 0 && storyKeys &&
        storyKeys(chord))
        return true;
    return performAction(route.action, chord, event);
}

void MainViewKeys::typeIntoSearch(const QString& characters) {
    queryField_->setFocus(Qt::ShortcutFocusReason);
    queryField_->textView->selectAll();
    queryField_->textView->insertPlainText(characters);
}

bool MainViewKeys::performAction(const std::string& actionID, const KeyChord& chord, const QKeyEvent& event) {
    if (chord.key != "return") returnAddsArmed = true;
    if (later_.cullPassTakes(actionID, chord.key)) return true;
    if (isHeld(actionID)) {
        const auto held = heldActions_.find(actionID);
        if (held == heldActions_.end()) return false;
        // Each repeat of a held key arrives as a press of its own: flagged,
        // or a plain press where the X server sends repeats without releases.
        if (event.isAutoRepeat() || heldKeys_.contains(chord.key)) return true;
        heldKeys_[chord.key] = actionID;
        if (held->second.press) held->second.press();
        return true;
    }
    const auto handler = handlers_.find(actionID);
    return handler != handlers_.end() && handler->second(chord, event);
}

bool MainViewKeys::releaseHeldKey(const QKeyEvent& event) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    if (!chord) return false;
    const auto found = heldKeys_.find(chord->key);
    if (found == heldKeys_.end()) return false;
    // An X server that sends a release before each repeated press: the key
    // is still down.
    if (event.isAutoRepeat()) return true;
    const std::string action = found->second;
    heldKeys_.erase(found);
    const auto held = heldActions_.find(action);
    return held == heldActions_.end() || !held->second.release || held->second.release();
}

bool MainViewKeys::goBack() {
    if (shortcuts_.showing()) {
        shortcuts_.hide();
        return true;
    }
    if (exportBanner_->dismiss()) return true;
    if (maximize_.panel) {
        maximize_.restore();
        return true;
    }
    if (voiceNotes_ != nullptr && voiceNotes_->discardVoiceNote()) return true;
    if (viewer_ != nullptr && viewer_->state.isPreviewing()) {
        viewer_->endStackPreview();
        return true;
    }
    if (later_.closeOpenGroup()) return true;
    // A shut drawer leaves the keys with the grid.
    if ((state_.focus == MainViewState::Focus::grid ||
         (state_.focus == MainViewState::Focus::stack && !drawer_.expanded())) &&
        dropShotToken())
        return true;
    if (!drawer_.expanded()) return false;
    later_.shutDrawer();
    return true;
}

bool MainViewKeys::dropShotToken() {
    if (queryField_ == nullptr) return false;
    const std::optional<QString> rest = ResultActions::withoutLastShotWord(queryField_->text());
    if (!rest) return false;
    queryField_->setText(*rest);
    QTimer::singleShot(0, &surface_.view(), [this] { surface_.runSearch(true); });
    return true;
}

void MainViewKeys::sortResults(ResultOrder order) {
    QueryField* field = queryField_;
    if (field == nullptr) return;
    surface_.closeCompletions();
    field->setText(withOrder(field->text(), order));
    field->textView->setFocus(Qt::OtherFocusReason);
    field->resetScroll();
    QTimer::singleShot(0, &surface_.view(), [this] { surface_.runSearch(true); });
}

void MainViewKeys::setActionHandler(const std::string& actionID, ActionHandler handler) {
    handlers_[actionID] = std::move(handler);
}

void MainViewKeys::setHeldAction(const std::string& actionID, HeldAction action) {
    heldActions_[actionID] = std::move(action);
}

bool MainViewKeys::keyEquivalent(const QKeyEvent& key) {
    pendingRoute_.reset();
    const std::optional<KeyChord> chord = KeyChord::fromEvent(key);
    if (!chord) return false;
    // Taken from the menus only when this view will use it; a chord the
    // menu bar shows for its action stays the menu's.
    KeyRoute route = routeOf(*chord, key, true);
    // A plain key the key press will use goes there, past the menu items
    // that show it for another panel: those are disabled here, and a
    // disabled item takes no key.
    if (const KeyRoute down = routeOf(*chord, key, false);
        route.kind == KeyRoute::Kind::ignore &&
        (down.kind == KeyRoute::Kind::typeIntoSearch ||
         (down.kind == KeyRoute::Kind::perform && !shownInMenus(down.action, *chord))))
        route = down;
    if (route.kind == KeyRoute::Kind::ignore) return false;
    pendingRoute_ = {*chord, route};
    return true;
}

bool MainViewKeys::keyDown(const QKeyEvent& key) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(key);
    if (pendingRoute_ && chord && pendingRoute_->first == *chord) {
        const KeyRoute route = pendingRoute_->second;
        pendingRoute_.reset();
        return act(route, *chord, key);
    }
    pendingRoute_.reset();
    return handleKeyDown(key, false);
}

} // namespace tarnix
