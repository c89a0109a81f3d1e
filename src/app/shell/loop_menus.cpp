/*
 * Builds the menus listed in one static table and turns a chosen item back into a key press of its
 * action. An item carries its action id as a dynamic property, and that id links the steps:
 * refresh looks up title and shortcut by it, validate the key context, and run the chord. The
 * menus stay owned here in menus_, and the destructor and a rebuild delete them. Items are judged
 * when their menu opens and again in run, since a shortcut fires with the menu closed.
 */
#include "app/shell/loop_menus.h"

#include <QAction>
#include <QLocale>
#include <QMenu>

#include "app/keys/key_routing.h"
#include "app/keys/keymap_center.h"
#include "app/keys/sheet_keys.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/results_grid_controller.h"

namespace tarnix {

namespace {

constexpr char actionProperty[] = "tarnix.keyAction";

// An item without the property, such as a separator or one added by other code, reads as an
// invalid variant and so gives an empty string, which the callers take as not theirs.
std::string actionOf(const QAction& item) { return item.property(actionProperty).toString().toStdString(); }

} // namespace

// The order here is the order on screen. The titles of shot.reject and of the two large steps are
// only starting values, as refresh rewrites them by action id.
const std::vector<LoopMenus::Table>& LoopMenus::table() {
    static const std::vector<Table> menus{
        {"Mark",
         {{"mark.in", "Set In"},
          {"mark.out", "Set Out"},
          {"mark.shot", "Mark Shot"},
          {"mark.clear", "Clear In and Out"},
          {"", ""},
          {"mark.goToIn", "Go to In"},
          {"mark.goToOut", "Go to Out"}}},
        {"Shot",
         {{"stack.add", "Add to Stack"},
          {"shot.reject", "Reject"},
          {"", ""},
          {"shot.moreLike", "More Like This"},
          {"shot.takes", "Show Takes"},
          {"stack.revealSource", "Go to Source Shot"},
          {"", ""},
          {"clip.tag", "Tag Clip…"},
          {"note.edit", "Edit Note…"},
          {"note.delete", "Delete Note"}}},
        {"Playback",
         {{"transport.playPause", "Play/Pause"},
          {"transport.loop", "Loop In to Out"},
          {"", ""},
          {"transport.stepBack", "Back One Frame"},
          {"transport.stepForward", "Forward One Frame"},
          {"transport.stepBackLarge", "Back"},
          {"transport.stepForwardLarge", "Forward"}}},
        {"Stack",
         {{"stack.rename", "Rename Stack…"},
          {"", ""},
          {"stack.preview", "Preview From Here"},
          {"stack.remove", "Remove From Stack"},
          {"stack.claim", "Make Mine"},
          {"", ""},
          {"stack.reorderEarlier", "Move Earlier"},
          {"stack.reorderLater", "Move Later"},
          {"", ""},
          {"stack.trimInEarlier", "Trim In Earlier"},
          {"stack.trimInLater", "Trim In Later"},
          {"stack.trimOutEarlier", "Trim Out Earlier"},
          {"stack.trimOutLater", "Trim Out Later"}}},
    };
    return menus;
}

LoopMenus::LoopMenus(std::function<MainViewController*()> mainView) : mainView(std::move(mainView)) {
    // A shortcut has to work without its menu being opened, so a keymap change is applied at once
    // and not left to aboutToShow.
    KeymapCenter::shared().didChange.listen(*this, [this] { refreshAll(); });
}

LoopMenus::~LoopMenus() {
    for (QMenu* menu : menus_) delete menu;
}

QList<QMenu*> LoopMenus::makeMenus() {
    // Pointers handed out by an earlier call die here; the list is cleared before makeMenu adds
    // the new ones to it.
    for (QMenu* menu : menus_) delete menu;
    menus_.clear();
    QList<QMenu*> made;
    for (const Table& entry : table()) made << makeMenu(entry);
    return made;
}

QMenu* LoopMenus::makeMenu(const Table& entry) {
    auto* menu = new QMenu(entry.title);
    // The keymap center leaves these items' shortcuts to this object.
    menu->setProperty(KeymapCenter::ownKeysProperty, true);
    for (const Entry& row : entry.entries) {
        if (row.action.empty()) {
            const QList<QAction*> items = menu->actions();
            // No separator goes first or directly after another, even when the rows between them
            // were skipped as unknown.
            if (!items.isEmpty() && !items.last()->isSeparator()) menu->addSeparator();
            continue;
        }
        if (KeyAction::byID(row.action) == nullptr) continue;
        QAction* item = menu->addAction(row.title);
        item->setProperty(actionProperty, QString::fromStdString(row.action));
        item->setShortcutContext(Qt::ApplicationShortcut);
        connect(item, &QAction::triggered, this, [this, item] { run(*item); });
    }
    // With mark.goToIn and mark.goToOut unknown, Mark would end in the separator before them, so a
    // last one is taken off.
    if (!menu->actions().isEmpty() && menu->actions().last()->isSeparator()) menu->removeAction(menu->actions().last());
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        refresh(*menu);
        // Items the menu bar adds to the Stack menu answer for themselves.
        for (QAction* item : menu->actions())
            if (!actionOf(*item).empty()) item->setEnabled(validate(*item));
    });
    // Closed, every item stays enabled so that its shortcut reaches run,
    // which judges it when it is pressed.
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* item : menu->actions())
            if (!actionOf(*item).empty()) item->setEnabled(true);
    });
    // Menus made by a direct call are recorded too, so refreshAll reaches them and the destructor
    // deletes them; the caller must not.
    menus_.push_back(menu);
    refresh(*menu);
    return menu;
}

QString LoopMenus::stepTitle(const StepSize& step, const QString& word) {
    if (const auto* frames = std::get_if<StepSize::Frames>(&step.value))
        return word + " " + QString::number(frames->count) + " Frames";
    const double seconds = std::get<StepSize::Seconds>(step.value).value;
    // Exactly 1.0 takes the singular; 2.5 is written in the default locale, as 2.5 or 2,5.
    if (seconds == 1.0) return word + " 1 Second";
    return word + " " + QLocale().toString(seconds) + " Seconds";
}

void LoopMenus::refresh(QMenu& menu) {
    const Keymap& keymap = KeymapCenter::shared().keymap();
    for (QAction* item : menu.actions()) {
        const std::string action = actionOf(*item);
        if (action.empty()) continue;
        if (action == "shot.reject") item->setText(offersUnreject() ? "Unreject" : "Reject");
        if (action == "transport.stepBackLarge") item->setText(stepTitle(keymap.largeStep, "Back"));
        if (action == "transport.stepForwardLarge") item->setText(stepTitle(keymap.largeStep, "Forward"));
        // No chord, or a chord without a menu equivalent, sets an empty sequence, which also
        // clears a shortcut left from the previous keymap.
        const std::optional<KeyChord> chord = loopMenuChord(KeymapCenter::shared().keymap(), action);
        const std::optional<QKeySequence> keys = chord ? chord->menuKeyEquivalent() : std::nullopt;
        item->setShortcut(keys.value_or(QKeySequence()));
    }
}

bool LoopMenus::offersUnreject() const {
    const MainViewController* view = mainView ? mainView() : nullptr;
    if (view == nullptr) return false;
    const std::optional<ShotResult> selected = view->selectedResult();
    return selected && allTakesRejected(*selected);
}

void LoopMenus::refreshAll() {
    for (QMenu* menu : menus_) refresh(*menu);
}

// Not symmetric: an action of any context runs everywhere, but an action of one context does not
// run while the current one is any.
bool LoopMenus::enabledIn(KeyContext action, KeyContext current) {
    return action == KeyContext::any || action == current;
}

bool LoopMenus::validate(const QAction& item) const {
    const std::string action = actionOf(item);
    if (action.empty()) return false;
    MainViewController* view = mainView ? mainView() : nullptr;
    // A hidden window or an attached sheet blocks even the actions of any context.
    if (view == nullptr || view->window() == nullptr || !view->window()->isVisible() ||
        attachedSheet(*view->window()) != nullptr)
        return false;
    const KeyAction* known = KeyAction::byID(action);
    if (known == nullptr) return true;
    return enabledIn(known->context, view->keyContext());
}

std::unique_ptr<QKeyEvent> LoopMenus::keyEvent(const KeyChord& chord) {
    const std::optional<QKeySequence> keys = chord.menuKeyEquivalent();
    if (!keys) return nullptr;
    const QKeyCombination combination = (*keys)[0];
    // A key string longer than one byte gives an event with empty text.
    const QString text = chord.key.size() == 1 ? QString::fromStdString(chord.key) : QString();
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, int(combination.key()), combination.keyboardModifiers(), text,
                                       false);
}

void LoopMenus::run(const QAction& item) {
    const std::string action = actionOf(item);
    MainViewController* view = mainView ? mainView() : nullptr;
    if (action.empty() || view == nullptr || !validate(item)) return;
    // The menu chord comes first. An action without one falls back to its first binding in the
    // keymap, so the item can still run with no shortcut shown beside it.
    std::optional<KeyChord> chord = loopMenuChord(KeymapCenter::shared().keymap(), action);
    if (!chord) {
        const Keymap& keymap = KeymapCenter::shared().keymap();
        const auto bound = keymap.bindings.find(action);
        if (bound == keymap.bindings.end() || bound->second.empty()) return;
        chord = bound->second.front().chord;
    }
    // The event lives until performKeyAction returns; a chord without a menu equivalent yields
    // none and ends the run.
    const std::unique_ptr<QKeyEvent> event = keyEvent(*chord);
    if (!event) return;
    view->performKeyAction(action, *chord, *event);
}

} // namespace tarnix
