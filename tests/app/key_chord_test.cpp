/*
 * Checks, through tables of cases, how chords, bindings, step sizes and key presses are read and
 * how they and the keymap's errors are put into words. Where a reader may refuse its input, an
 * empty expected value stands for the refusal. Chords and bindings that are read get turned back
 * into text, so one comparison covers both acceptance and the stored spelling. Stored texts say
 * cmd and ctrl where the desktop shows Ctrl and Meta, a difference that runs through the tables.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <string>

#include "app/keys/key_chord.h"
#include "app/keys/keymap.h"

namespace tarnix {
namespace {

using Modifiers = KeyChord::Modifiers;

TEST(KeyChord, ReadsStoredTextsAndRefusesTheRest) {
    struct Case {
        std::string text;
        std::optional<std::string> stored; // nothing: unreadable
    };
    // A capital letter stands for Shift, so "cmd+K" is stored as "shift+cmd+k", while a named key
    // such as "F12" is just put in lower case. "option" and "alt" are one modifier, and naming it
    // twice counts once. A plus at the end is the key itself: "cmd++" is cmd with plus. Spaces are
    // not trimmed, and modifiers without a key are refused.
    const Case cases[] = {
        {"cmd+K", "shift+cmd+k"},
        {"Cmd+Shift+k", "shift+cmd+k"},
        {"shift+cmd+k", "shift+cmd+k"},
        {"command+option+control+alt+x", "ctrl+opt+cmd+x"},
        {"cmd++", "cmd++"},
        {"+", "+"},
        {"cmd+", "+"},
        {"F12", "f12"},
        {"PageDown", "pagedown"},
        {"forwardDelete", "forwarddelete"},
        {"Space", "space"},
        {"é", "é"},
        {"É", "shift+é"},
        {"1", "1"},
        {"super+x", std::nullopt},
        {" cmd+k", std::nullopt},
        {"cmd++k", std::nullopt},
        {"cmd+shift", std::nullopt},
        {"f13", std::nullopt},
        {"escape", std::nullopt},
        {"enter", std::nullopt},
        {"", std::nullopt},
        {"ab", std::nullopt},
    };
    for (const Case& test : cases) {
        const std::optional<KeyChord> chord = KeyChord::parse(test.text);
        // A refused text becomes an empty optional here, so it can be compared with the expected
        // value without touching a missing chord.
        EXPECT_EQ(chord ? std::optional(chord->text()) : std::nullopt, test.stored) << test.text;
    }
}

TEST(KeyChord, ShowsChordsInTheDesktopsWords) {
    struct Case {
        std::string text;
        QString shown;
    };
    // cmd is shown as Ctrl, opt as Alt and ctrl as Meta. The order changes too: "shift+cmd+k" is
    // stored with Shift first but shown as "Ctrl+Shift+K". The stored "delete" is the Backspace
    // key.
    const Case cases[] = {
        {"shift+cmd+k", "Ctrl+Shift+K"},
        {"opt+cmd+return", "Ctrl+Alt+Return"},
        {"space", "Space"},
        {"f1", "F1"},
        {"cmd++", "Ctrl++"},
        {"delete", "Backspace"},
        {"ctrl+left", "Meta+Left"},
        {"[", "["},
    };
    // Each text in this table has to be one that parse accepts, as its result is used at once.
    for (const Case& test : cases) EXPECT_EQ(KeyChord::parse(test.text)->displayText(), test.shown) << test.text;
}

TEST(KeyBinding, ReadsAContextAfterOneAtSign) {
    struct Case {
        std::string text;
        std::optional<std::string> stored;
        std::optional<KeyContext> context;
    };
    // When one side of the sign is empty, the other is read as the chord: "@k" gives k without a
    // context, but "@grid" fails because grid is no key. Context names are matched with their
    // case, so "Grid" is refused.
    const Case cases[] = {
        {"k@grid", "k@grid", KeyContext::grid},
        {"shift+left@stack", "shift+left@stack", KeyContext::stack},
        {"k@", "k", std::nullopt},
        {"@k", "k", std::nullopt},
        {"@grid", std::nullopt, std::nullopt},
        {"k@Grid", std::nullopt, std::nullopt},
        {"k@@grid", std::nullopt, std::nullopt},
        {"k@grid@stack", std::nullopt, std::nullopt},
        {"@", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& test : cases) {
        const std::optional<KeyBinding> binding = KeyBinding::parse(test.text);
        EXPECT_EQ(binding ? std::optional(binding->text()) : std::nullopt, test.stored) << test.text;
        // A refused binding has no context to compare.
        if (binding) {
            EXPECT_EQ(binding->context, test.context) << test.text;
        }
    }
    // A context written in the binding wins: viewer stays viewer even for a stack action. Without
    // one the action's own context applies, and an unknown action counts as any.
    EXPECT_EQ(KeyBinding::resolvedContext(std::nullopt, "stack.trimInLater"), KeyContext::stack);
    EXPECT_EQ(KeyBinding::resolvedContext(std::nullopt, "search.focus"), KeyContext::any);
    EXPECT_EQ(KeyBinding::resolvedContext(std::nullopt, "no.such"), KeyContext::any);
    EXPECT_EQ(KeyBinding::resolvedContext(KeyContext::viewer, "stack.trimInLater"), KeyContext::viewer);
}

TEST(StepSize, ReadsWholeFramesOrSecondsAboveZero) {
    struct Case {
        std::string text;
        std::optional<StepSize> step;
    };
    // Case and outer spaces don't matter, so " 12F " is 12 frames, but a space before the unit
    // does. Frames have to be whole, seconds may be fractions. Zero, negative and infinite steps
    // are refused, and so is a number without a unit.
    const Case cases[] = {
        {" 12F ", StepSize{StepSize::Frames{12}}},
        {"+10f", StepSize{StepSize::Frames{10}}},
        {"0.25S", StepSize{StepSize::Seconds{0.25}}},
        {"2s", StepSize{StepSize::Seconds{2}}},
        {"0s", std::nullopt},
        {"0f", std::nullopt},
        {"-3f", std::nullopt},
        {"1.5f", std::nullopt},
        {"2 s", std::nullopt},
        {"infs", std::nullopt},
        {"f", std::nullopt},
        {"s", std::nullopt},
        {"12", std::nullopt},
        {"2m", std::nullopt},
    };
    for (const Case& test : cases) EXPECT_EQ(StepSize::parse(test.text), test.step) << test.text;
}

TEST(KeymapError, TellsTheDeveloperAndTheUserApart) {
    struct Case {
        KeymapError error;
        std::string description;
        std::string userText;
    };
    // The description names ids and presets for the developer; the user's text leaves them out. A
    // fixed action that is known appears by its title, while "no.such" has none and gets the
    // general "That key".
    const Case cases[] = {
        {KeymapError::unknownAction("x.y"), "no action called x.y", "That key can't be used."},
        {KeymapError::badKey("largeStep", "0f"), "0f is not a key (for largeStep)", "That key can't be used."},
        {KeymapError::unknownPreset("avid"), "no preset called avid", "That preset isn't available."},
        {KeymapError::inheritanceLoop("a"), "preset a inherits itself", "That key can't be used."},
        {KeymapError::fixed("focus.cycle"), "focus.cycle cannot be changed",
         "Move focus between results, viewer and stack can't be changed."},
        {KeymapError::fixed("no.such"), "no.such cannot be changed", "That key can't be changed."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.error.description(), test.description);
        EXPECT_EQ(test.error.userText(), test.userText);
    }
}

// What a key press gives, as Qt delivers it to a widget.
struct PressedChord : QLineEdit {
    // Empty when the press gives no chord, as with Shift alone.
    std::optional<KeyChord> chord;
    // The event is not handed on to QLineEdit, so the press is recorded and types nothing.
    void keyPressEvent(QKeyEvent* event) override { chord = KeyChord::fromEvent(*event); }
};

TEST(KeyChord, ReadsKeyPresses) {
    struct Case {
        std::function<void(QWidget&)> press;
        std::optional<std::string> stored;
    };
    // Qt's Control becomes cmd and its Meta becomes ctrl, so Ctrl+Alt+K is read as "opt+cmd+k".
    // Enter on the keypad counts as return, without a trace of the keypad. Backtab, which Qt sends
    // for Shift+Tab, is stored as "shift+tab".
    const Case cases[] = {
        // Shift with the slash key arrives as "?": the character is the key.
        {[](QWidget& w) { QTest::keyClick(&w, '?', Qt::ShiftModifier); }, "?"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_A, Qt::ShiftModifier); }, "shift+a"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier); }, "opt+cmd+k"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Enter, Qt::KeypadModifier); }, "return"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Backspace); }, "delete"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Delete); }, "forwarddelete"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Backtab, Qt::ShiftModifier); }, "shift+tab"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Left, Qt::MetaModifier); }, "ctrl+left"},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_F13); }, std::nullopt},
        {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Shift); }, std::nullopt},
    };
    for (const Case& test : cases) {
        // A fresh widget for each case, so no chord carries over from the one before.
        PressedChord widget;
        test.press(widget);
        EXPECT_EQ(widget.chord ? std::optional(widget.chord->text()) : std::nullopt, test.stored);
    }
}

} // namespace
} // namespace tarnix
