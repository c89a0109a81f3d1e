#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/keys/key_chord.h"
#include "app/keys/sheet_keys.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarnix {

class KeyRecorderButton;
class KeymapCenter;
struct KeyConflict;

// The keyboard shortcuts sheet: the keymap preset and, for every action of
// the table by group, a recorder of one chord and a way back to the
// preset's key. Every change goes to the keymap center at once; Done and
// Esc only close the sheet.
class ShortcutsEditorController final : public QWidget, public HoldsSearchKey {
public:
    // The preset ids offered, in the popup's order.
    static const std::vector<std::string>& offeredPresets();
    // Chords this computer keeps for itself, by their text.
    static bool isReserved(const KeyChord& chord);

    explicit ShortcutsEditorController(QWidget* parent = nullptr);
    // On a center of its own (the application's one otherwise).
    ShortcutsEditorController(KeymapCenter& center, QWidget* parent);
    ~ShortcutsEditorController() override;

    // Set by the opener: ends the sheet.
    std::function<void()> onClose;

    QComboBox& preset() const { return *preset_; }
    QPushButton& resetAll() const { return *resetAll_; }
    QLabel& message() const { return *message_; }
    QPushButton& close() const { return *close_; }
    QScrollArea& scroll() const { return *scroll_; }
    const std::map<std::string, KeyRecorderButton*, std::less<>>& recorders() const { return recorders_; }
    // The row's button back to the preset's key.
    QPushButton* resetButton(const std::string& actionID) const;

    bool isRecording() const;
    bool holdsSearchKey() const override { return isRecording(); }

    // Stores a chord recorded for the action.
    void record(const KeyChord& chord, const std::string& actionID);
    void reloadRows();
    // Done takes Return again.
    void restoreDefaultButton();

    // As wide as its widest row wants, the rows in their scroll area
    // included, whose own hint stops short of them.
    QSize sizeHint() const override;

private:
    void buildView();
    QWidget* makeRow(const KeyAction& action);
    void startRecording(KeyRecorderButton& recorder);
    void resetOne(const std::string& actionID);
    // Makes a change of keys and shows how it went: why it failed, or, when
    // it left no conflict, no message and the rows anew. The first conflict
    // it left, else none.
    std::optional<KeyConflict> firstConflictOf(const std::function<std::vector<KeyConflict>()>& change);
    void choosePreset();
    void resetEverything();
    void done();

    KeymapCenter& center_;
    QComboBox* preset_ = nullptr;
    QPushButton* resetAll_ = nullptr;
    QWidget* document_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* close_ = nullptr;
    std::map<std::string, KeyRecorderButton*, std::less<>> recorders_;
    std::map<std::string, QPushButton*, std::less<>> resets_;
};

} // namespace tarnix
