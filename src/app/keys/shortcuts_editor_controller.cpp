/*
 * Builds the shortcuts sheet and turns its clicks and recorded chords into changes of the keymap
 * center. Recorded chords and single resets go through firstConflictOf, which shows a failure or
 * rebuilds the rows; the caller words a conflict. Preset changes and the full reset call the
 * center directly and rebuild the rows in either case. The rows are never patched: reloadRows
 * makes a new page and refills the maps of recorders and reset buttons, so pointers taken from
 * them last only until the next rebuild. While a recorder listens, Done gives up being the default
 * button.
 */
#include "app/keys/shortcuts_editor_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/keys/key_recorder_button.h"
#include "app/keys/keymap_center.h"
#include "app/keys/sheet_background.h"
#include "app/keys/sheet_stack.h"
#include "app/kit/elided_label.h"
#include "app/kit/style_colours.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

QFont sized(const QFont& base, double points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The user's sentence of a failed change.
std::string sentenceOf(const std::exception& error, const char* otherwise) {
    // A KeymapError brings its own text for the user; for another exception the caller's fallback
    // is shown and what() is not used.
    if (const auto* keymap = dynamic_cast<const KeymapError*>(&error)) return keymap->userText();
    return otherwise;
}

} // namespace

const std::vector<std::string>& ShortcutsEditorController::offeredPresets() {
    static const std::vector<std::string> ids{"tarnix", "premiere", "final-cut", "resolve"};
    return ids;
}

bool ShortcutsEditorController::isReserved(const KeyChord& chord) {
    // The Mac's own chords, as this desktop reads them, and the ones Linux
    // desktops take before any window sees them: Alt+Tab, Alt+F2, Alt+F4,
    // Alt+Space, Ctrl+Alt+T (a terminal), Ctrl+Alt+L (the lock), Ctrl+Alt+
    // Delete (logging out), Ctrl+Alt and an arrow (workspaces) and every
    // Super chord.
    static const std::set<std::string, std::less<>> texts{
        "cmd+q",          "cmd+w",      "cmd+h",       "opt+cmd+h",  "cmd+m",       "cmd+c",          "cmd+v",
        "cmd+x",          "cmd+a",      "cmd+tab",     "cmd+space",  "ctrl+space",  "cmd+?",          "cmd+,",
        "ctrl+cmd+f",     "opt+cmd+m",  "opt+cmd+w",   "ctrl+cmd+q", "shift+cmd+3", "shift+cmd+4",    "shift+cmd+5",
        "ctrl+cmd+space", "opt+cmd+d",  "opt+cmd+esc", "cmd+`",      "shift+cmd+`", "opt+tab",        "shift+opt+tab",
        "opt+f2",         "opt+f4",     "opt+space",   "opt+cmd+t",  "opt+cmd+l",   "opt+cmd+delete", "opt+cmd+left",
        "opt+cmd+right",  "opt+cmd+up", "opt+cmd+down"};
    // An entry matches by exact text, so a new one must be spelled as KeyChord::text() spells it,
    // order of modifiers included. Ctrl+Alt+T is found as "opt+cmd+t", while a Super chord is
    // caught by its modifier alone, whatever its key.
    return texts.contains(chord.text()) || chord.modifiers.has(KeyChord::Modifiers::ctrl);
}

ShortcutsEditorController::ShortcutsEditorController(QWidget* parent)
    : ShortcutsEditorController(KeymapCenter::shared(), parent) {}

ShortcutsEditorController::ShortcutsEditorController(KeymapCenter& center, QWidget* parent)
    : QWidget(parent), center_(center) {
    buildView();
}

// Closing the sheet takes the focus from a recorder, which cancels its
// recording and would call back into a sheet that is no longer whole.
ShortcutsEditorController::~ShortcutsEditorController() {
    // The body runs while the map and the buttons still exist. The members go next, and only then
    // does the QWidget destructor delete the children, so a late callback would reach destroyed
    // members.
    for (const auto& [id, recorder] : recorders_) {
        recorder->onChord = nullptr;
        recorder->onCancel = nullptr;
    }
}

void ShortcutsEditorController::buildView() {
    auto* title = themedLabel("Keyboard Shortcuts", Theme::largeTitleFont(), Theme::text());

    preset_ = new QComboBox;
    // An id the center does not know is skipped, so a popup index need not equal the index in
    // offeredPresets(). The id travels as item data, and choosePreset and reloadRows go by that.
    for (const std::string& id : offeredPresets())
        if (const auto found = center_.presets().find(id); found != center_.presets().end())
            preset_->addItem(QString::fromStdString(found->second.name), QString::fromStdString(id));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // reloadRows can move the popup without choosing the preset again.
    connect(preset_, &QComboBox::activated, this, [this] { choosePreset(); });

    resetAll_ = new QPushButton("Reset All");
    // Inside a dialog a focused auto-default button would take Return from Done.
    resetAll_->setAutoDefault(false);
    connect(resetAll_, &QPushButton::clicked, this, [this] { resetEverything(); });

    auto* presetRow = new QWidget;
    auto* presetLine = new QHBoxLayout(presetRow);
    presetLine->setContentsMargins(0, 0, 0, 0);
    presetLine->setSpacing(8);
    presetLine->addWidget(themedLabel("Preset", Theme::bodyFont(), Theme::secondary()));
    presetLine->addWidget(preset_);
    presetLine->addWidget(
        elidedLabel("Choosing a preset replaces your changes.", Theme::smallFont(), Theme::tertiary()));
    presetLine->addStretch(1);
    presetLine->addWidget(resetAll_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMinimumHeight(320);
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);

    close_ = new QPushButton("Done");
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] { done(); });

    message_ = themedLabel({}, Theme::smallFont(), Theme::red());
    // A long message gives way first.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* bottomRow = new QWidget;
    auto* bottomLine = new QHBoxLayout(bottomRow);
    bottomLine->setContentsMargins(0, 0, 0, 0);
    bottomLine->setSpacing(12);
    bottomLine->addWidget(message_, 1);
    bottomLine->addWidget(close_);

    QVBoxLayout* stack = makeSheetStack(*this, {title, presetRow, scroll_, bottomRow}, 600, 480);
    // Spare height goes to the rows and not to the title or the button lines.
    stack->setStretchFactor(scroll_, 1);
    // The parent of the returned layout is the background that makeSheetStack created; its cancel
    // ends the sheet the same way as Done.
    if (auto* background = dynamic_cast<SheetBackground*>(stack->parentWidget()))
        background->cancelOperation = [this] { done(); };
    // Must come after the widgets are made, since it uses both the popup and the scroll area.
    reloadRows();
}

// Null for an id without a row.
QPushButton* ShortcutsEditorController::resetButton(const std::string& actionID) const {
    const auto found = resets_.find(actionID);
    return found == resets_.end() ? nullptr : found->second;
}

QSize ShortcutsEditorController::sizeHint() const {
    const QSize laidOut = QWidget::sizeHint();
    // The scroll area's parent is the sheet background, so these are the margins set by
    // makeSheetStack, 20 on each side.
    const QMargins around = scroll_->parentWidget()->layout()->contentsMargins();
    // With rows 640 wide and a scroll bar of 14 this gives 20 + 640 + 14 + 20 = 694, which wins
    // over a layout hint of 600. The height stays the layout's own, as the rows can scroll.
    const int rows = around.left() + document_->sizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width() +
                     around.right();
    return {std::max(laidOut.width(), rows), laidOut.height()};
}

bool ShortcutsEditorController::isRecording() const {
    for (const auto& [id, recorder] : recorders_)
        if (recorder->isRecording()) return true;
    return false;
}

void ShortcutsEditorController::reloadRows() {
    const int shown = preset_->findData(QString::fromStdString(center_.keymap().presetID));
    // A current preset that the popup does not offer gives -1, and the popup keeps what it showed.
    if (shown >= 0) preset_->setCurrentIndex(shown);
    // A new page of rows in one piece; the old one goes once the event that
    // asked for the rebuild (a recorder's own key press) is over.
    if (QWidget* old = scroll_->takeWidget()) {
        // takeWidget hands the page over without a parent, so nothing else would delete it.
        old->hide();
        old->deleteLater();
    }
    document_ = new QWidget;
    document_->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(document_);
    rows_->setContentsMargins(0, 0, 0, 8);
    rows_->setSpacing(2);
    // The old buttons are about to be deleted, so their pointers must leave the maps before
    // makeRow enters the new ones.
    recorders_.clear();
    resets_.clear();
    for (const std::string& group : KeyAction::groups()) {
        rows_->addWidget(themedLabel(QString::fromStdString(group).toUpper(),
                                     sized(Theme::smallDigitsBoldFont(), 11, QFont::DemiBold), Theme::accent()));
        // The layout's own spacing of 2 still applies between the heading and the first row, so 6
        // more makes 8. The gap after a group works the same way: 16 + 2 = 18.
        rows_->addSpacing(8 - 2);
        // An action whose group is missing from KeyAction::groups() gets no row.
        for (const KeyAction& action : KeyAction::all())
            if (action.group == group) rows_->addWidget(makeRow(action));
        rows_->addSpacing(18 - 2);
    }
    rows_->addStretch(1);
    scroll_->setWidget(document_);
}

// Makes one action's row and enters its recorder and reset button in the maps under the action's
// id. An action that can't be customized still shows its keys, but with a dimmed title and a
// disabled recorder.
QWidget* ShortcutsEditorController::makeRow(const KeyAction& action) {
    auto* row = new QWidget;
    row->setFixedHeight(26);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    ElidedLabel* title = elidedLabel(center_.titleWithStep(action), Theme::bodyFont(),
                                     action.customizable ? Theme::text() : Theme::secondary());

    auto* recorder = new KeyRecorderButton;
    recorder->actionID = action.id;
    recorder->idleTitle = center_.keysText(action.id);
    recorder->setText(recorder->idleTitle);
    recorder->setEnabled(action.customizable);
    recorder->setFixedWidth(190);
    connect(recorder, &QPushButton::clicked, this, [this, recorder] { startRecording(*recorder); });
    // The callbacks hold their own copy of the id, as they run long after this call has returned.
    const std::string id = action.id;
    recorder->onChord = [this, id](const KeyChord& chord) { record(chord, id); };
    recorder->onCancel = [this] { restoreDefaultButton(); };
    recorders_[id] = recorder;

    auto* reset = new QPushButton;
    reset->setObjectName(QString::fromStdString(id));
    reset->setFlat(true);
    reset->setAutoDefault(false);
    // A click on the button leaves the keyboard focus where it is.
    reset->setFocusPolicy(Qt::NoFocus);
    reset->setIcon(QIcon(systemSymbol("arrow.counterclockwise", 14, Theme::secondary().resolve())));
    reset->setAccessibleName("Reset");
    reset->setToolTip("Back to the preset's key");
    reset->setFixedWidth(18);
    QSizePolicy keepPlace = reset->sizePolicy();
    // A hidden reset button still takes its 18 pixels, so the recorders line up in rows with and
    // without one.
    keepPlace.setRetainSizeWhenHidden(true);
    reset->setSizePolicy(keepPlace);
    // The button shows only where the user's key replaces the preset's. This is read once per row;
    // a later change shows through reloadRows.
    const bool overridden = center_.overrides().contains(id);
    reset->setVisible(overridden);
    reset->setEnabled(overridden);
    connect(reset, &QPushButton::clicked, this, [this, id] { resetOne(id); });
    resets_[id] = reset;

    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(recorder);
    line->addWidget(reset);
    return row;
}

// Stops the other recorders first, so that one listens at a time. Done loses its default only
// after that, because a recorder's onCancel gives it back.
void ShortcutsEditorController::startRecording(KeyRecorderButton& recorder) {
    for (const auto& [id, other] : recorders_)
        if (other != &recorder && other->isRecording()) other->stopRecording();
    message_->clear();
    // Return is a chord to record now, not Done.
    close_->setDefault(false);
    recorder.beginRecording();
}

void ShortcutsEditorController::restoreDefaultButton() { close_->setDefault(true); }

void ShortcutsEditorController::record(const KeyChord& chord, const std::string& actionID) {
    // Comes before the checks, so that Return works Done again however the recording turns out.
    restoreDefaultButton();
    // A reserved chord never reaches the center, and the action keeps its keys.
    if (isReserved(chord)) {
        message_->setText(chord.displayText() + " is taken by this computer");
        return;
    }
    const std::optional<KeyConflict> conflict = firstConflictOf([&] {
        return center_.bind({KeyBinding{chord, std::nullopt}}, actionID);
    });
    // No conflict means either success or a failure already shown, so there is nothing to add.
    if (!conflict) return;
    const std::vector<std::string>& actions = conflict->actions;
    // Names the first action in the conflict other than this one: for "a" recorded against {"a",
    // "b"} it is "b". If the conflict lists this action alone, its own title is shown.
    std::string other = actionID;
    for (const std::string& id : actions)
        if (id != actionID) {
            other = id;
            break;
        }
    const KeyAction* holder = KeyAction::byID(other);
    message_->setText(chord.displayText() + " is already " + QString::fromStdString(holder ? holder->title : other));
}

std::optional<KeyConflict> ShortcutsEditorController::firstConflictOf(
    const std::function<std::vector<KeyConflict>()>& change) {
    std::vector<KeyConflict> conflicts;
    try {
        conflicts = change();
    } catch (const std::exception& error) {
        // The rows stay as they are after a failure. The caller gets the same empty result as
        // after a success.
        message_->setText(QString::fromStdString(sentenceOf(error, "That key can't be used.")));
        return std::nullopt;
    }
    if (conflicts.empty()) {
        message_->clear();
        reloadRows();
        return std::nullopt;
    }
    // With a conflict neither the message nor the rows are touched here; record and resetOne write
    // their own sentence.
    return conflicts.front();
}

void ShortcutsEditorController::resetOne(const std::string& actionID) {
    const std::optional<KeyConflict> conflict = firstConflictOf([&] { return center_.resetAction(actionID); });
    if (!conflict) return;
    // Collects the other holders of the chord, leaving out this action and ids the table does not
    // know. Two holders titled Play and Stop end the message with "is now Play, Stop".
    QStringList titles;
    for (const std::string& id : conflict->actions)
        if (id != actionID)
            if (const KeyAction* holder = KeyAction::byID(id)) titles << QString::fromStdString(holder->title);
    message_->setText(conflict->binding.chord.displayText() + " is now " + titles.join(", "));
}

void ShortcutsEditorController::choosePreset() {
    const QString id = preset_->currentData().toString();
    // An empty popup has the index -1 and no id to select.
    if (preset_->currentIndex() < 0 || id.isEmpty()) return;
    message_->clear();
    try {
        center_.selectPreset(id.toStdString());
    } catch (const std::exception& error) {
        message_->setText(QString::fromStdString(sentenceOf(error, "That preset isn't available.")));
    }
    // Runs after a failure too, which puts the popup back on the center's preset if that is
    // offered. The rebuild leaves the message alone, so the error stays readable.
    reloadRows();
}

void ShortcutsEditorController::resetEverything() {
    message_->clear();
    try {
        center_.resetAll();
    } catch (const std::exception& error) {
        message_->setText(QString::fromStdString(sentenceOf(error, "The keys couldn't be reset.")));
    }
    // As with a preset, the rows show what the center holds now, whether or not the reset
    // succeeded.
    reloadRows();
}

void ShortcutsEditorController::done() {
    // Nothing may be used after this call, since the opener may destroy the sheet in it. Without a
    // callback the sheet stays open.
    if (onClose) onClose();
}

} // namespace tarnix
