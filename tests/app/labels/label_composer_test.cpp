/*
 * Drives the label composer as a user would, by keys, clicks and category choices, and checks its
 * title, readout, buttons and strictness against what it asks through its hooks. The hooks only
 * record, so the tests play the other side themselves, handing back preview counts and strictness
 * suggestions. Previews come after a pause, so a test that counts them must wait it out first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/elided_label.h"
#include "app/kit/theme.h"
#include "app/labels/label_composer.h"
#include "labels_fixture.h"
#include "support/patience.h"

namespace tarnix {
namespace {

using testing::ownLabel;

// A composer on screen with the core vocabulary, recording what it asks.
struct Composer {
    LabelComposer composer;
    std::vector<LabelDefinition> previews;
    std::vector<LabelDefinition> saved;
    // Saving a label from a pack lands here with its new strictness, while a label of the user's
    // own lands in saved.
    std::vector<std::pair<LabelDefinition, float>> cuts;
    int beeps = 0;

    Composer() {
        composer.hooks.onPreview = [this](const LabelDefinition& label) { previews.push_back(label); };
        composer.hooks.onSave = [this](const LabelDefinition& label) { saved.push_back(label); };
        composer.hooks.onSetCut = [this](const LabelDefinition& label, float cut) { cuts.emplace_back(label, cut); };
        composer.hooks.beep = [this] { ++beeps; };
        LabelVocabulary vocabulary;
        // One label of the user's own, with id 1, which later tests edit under its own word.
        vocabulary.rows = {ownLabel(1, "subject", "bride", "a bride")};
        composer.setVocabulary(vocabulary);
        composer.resize(900, 90);
        composer.show();
        QApplication::setActiveWindow(&composer);
        (void)QTest::qWaitForWindowActive(&composer, testing::patienceMs);
    }

    void choose(const char* category) {
        composer.category->setCurrentIndex(composer.category->findText(category));
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so it is emitted by hand.
        Q_EMIT composer.category->activated(composer.category->currentIndex());
    }
    void type(QLineEdit& field, const char* text) { QTest::keyClicks(&field, text); }
    QColor readoutColour() const { return composer.readout->palette().color(QPalette::WindowText); }
    // Past the pause before a preview: a turn of the events after it has
    // ended runs its timer, however late this thread got to run.
    static void pause() {
        QTest::qWait(450);
        QApplication::processEvents();
    }
};

TEST(LabelComposer, StartsAtTheSubjectStrictnessAndKeepsItAcrossCategories) {
    Composer c;
    // The slider counts in thousandths: 180 is a strictness of 0.18, which a later test finds in
    // the saved label.
    EXPECT_EQ(c.composer.strictness->value(), 180);
    EXPECT_EQ(c.composer.title->text(), "New label");
    EXPECT_FALSE(c.composer.save->isEnabled());
    c.choose("Setting");
    EXPECT_EQ(c.composer.strictness->value(), 180) << "choosing a category moves nothing";
    // A new vocabulary moves it while nothing is being written.
    c.composer.setVocabulary({});
    EXPECT_EQ(c.composer.category->currentText(), "Setting");
    // The category stays on Setting, and only now does the slider take that category's starting
    // strictness, 0.3.
    EXPECT_EQ(c.composer.strictness->value(), 300);
}

TEST(LabelComposer, ALongTitleIsCutAtItsTail) {
    Composer c;
    // Too narrow for the long title, so the label has to cut it.
    c.composer.resize(220, 90);
    QApplication::processEvents();
    const QString word = "a bride and groom walking down the aisle together";
    c.composer.edit(ownLabel(2, "subject", word.toStdString(), "a bride walking"), false);
    QApplication::processEvents();
    const QString whole = QString::fromUtf8("Editing “") + word + QString::fromUtf8("”");
    // The whole title is kept beside the cut one on show, so nothing is lost to the narrow width.
    EXPECT_EQ(c.composer.title->fullText(), whole);
    EXPECT_TRUE(c.composer.title->text().startsWith("Editing “a bride")) << c.composer.title->text().toStdString();
    EXPECT_TRUE(c.composer.title->text().endsWith(QString::fromUtf8("…")));
    EXPECT_LE(c.composer.title->fontMetrics().horizontalAdvance(c.composer.title->text()),
              c.composer.title->contentsRect().width());
}

TEST(LabelComposer, RefusesAWordItsCategoryHasAndPreviewsOnceAfterThePause) {
    Composer c;
    c.choose("Setting");
    c.type(*c.composer.prompt, "sand by the sea");
    // The capital does not hide the clash: the word is compared as it would be saved, in lower
    // case.
    c.type(*c.composer.name, "Beach");
    EXPECT_EQ(c.composer.readout->text(), "setting already has that word");
    EXPECT_EQ(c.readoutColour(), Theme::red().resolve());
    EXPECT_FALSE(c.composer.save->isEnabled());
    // Waits as long as a preview would take, so the empty list shows that a refused word asks for
    // none.
    Composer::pause();
    EXPECT_TRUE(c.previews.empty());

    // Two edits inside the pause make one preview, of the later label.
    c.type(*c.composer.name, "s");
    c.type(*c.composer.name, "y");
    EXPECT_EQ(c.composer.readout->text(), QString::fromUtf8("counting…"));
    EXPECT_TRUE(c.composer.save->isEnabled());
    Composer::pause();
    // The name passed through “beachs” on its way to “beachsy”; one preview for the last word
    // shows that each key starts the pause over.
    ASSERT_EQ(c.previews.size(), 1U);
    EXPECT_EQ(c.previews[0].value, "beachsy");
    EXPECT_EQ(c.previews[0].attribute, "setting");
    EXPECT_EQ(c.previews[0].prompt, "sand by the sea");

    // Editing an own label under its own word warns of nothing.
    c.composer.edit(ownLabel(1, "subject", "bride", "a bride"), false);
    // The vocabulary already holds “bride” in this category, but as the very label being edited,
    // known by its id.
    EXPECT_EQ(c.composer.readout->text(), QString::fromUtf8("counting…"));
    EXPECT_EQ(QApplication::focusWidget(), c.composer.prompt);
}

TEST(LabelComposer, ReturnSavesACompleteLabelAndBeepsAtABlankPrompt) {
    Composer c;
    c.type(*c.composer.name, "Sand, Dunes");
    // The prompt is still blank, so Return has nothing complete to save.
    QTest::keyClick(c.composer.name, Qt::Key_Return);
    EXPECT_EQ(c.beeps, 1);
    EXPECT_TRUE(c.saved.empty());
    EXPECT_EQ(c.composer.name->text(), "Sand, Dunes") << "a refused commit changes nothing";

    c.type(*c.composer.prompt, "  rolling dunes ");
    QTest::keyClick(c.composer.prompt, Qt::Key_Return);
    ASSERT_EQ(c.saved.size(), 1U);
    // The name is tidied on saving: lower case, with the comma gone. The prompt only loses the
    // spaces around it.
    EXPECT_EQ(c.saved[0].value, "sand dunes");
    EXPECT_EQ(c.saved[0].prompt, "rolling dunes");
    EXPECT_EQ(c.saved[0].attribute, "subject");
    // No id marks it as a new label, not a change to a stored one.
    EXPECT_FALSE(c.saved[0].id);
    EXPECT_FLOAT_EQ(*c.saved[0].threshold, 0.18f);
    EXPECT_EQ(c.composer.name->text(), "");
    EXPECT_EQ(c.composer.title->text(), "New label");

    // Escape leaves whatever was being written.
    c.composer.edit(ownLabel(1, "subject", "bride", "a bride"), false);
    QTest::keyClick(c.composer.prompt, Qt::Key_Escape);
    EXPECT_EQ(c.composer.title->text(), "New label");
    EXPECT_EQ(c.composer.prompt->text(), "");
    EXPECT_TRUE(c.composer.cancel->isHidden());
    EXPECT_EQ(c.composer.save->text(), "Add");
    Composer::pause();
    // Nothing in this test has waited before now, so a preview left over from the label saved
    // earlier would show up here as well.
    EXPECT_TRUE(c.previews.empty()) << "the reset dropped the pending preview";
}

TEST(LabelComposer, PreviewAnswersReadAsShotsOfTheTotal) {
    // Made before the composer and alive until the test ends, as the expected counts are written
    // the English way, with a comma in 1,200.
    const testing::English english;
    Composer c;
    c.type(*c.composer.prompt, "a lighthouse");
    c.type(*c.composer.name, "lighthouse");
    // An answer is handed back with the label it was asked for, and the composer compares that
    // with what it now holds.
    const LabelDefinition asked = *c.composer.currentLabel();
    c.composer.showPreview(asked, 0, 1200);
    EXPECT_EQ(c.composer.readout->text(), "0 of 1,200 shots");
    // Red warns that the label would match nothing. With no shots at all, further down, the
    // readout blames the missing index and not the label.
    EXPECT_EQ(c.readoutColour(), Theme::red().resolve());
    c.composer.showPreview(asked, 40, 1200);
    EXPECT_EQ(c.composer.readout->text(), "40 of 1,200 shots");
    EXPECT_EQ(c.readoutColour(), Theme::secondary().resolve());
    c.composer.showPreview(asked, 0, 0);
    EXPECT_EQ(c.composer.readout->text(), "nothing indexed yet");

    // An answer for a word since changed is dropped; a new strictness
    // alone does not make it stale.
    c.type(*c.composer.name, "s");
    c.composer.showPreview(asked, 7, 1200);
    // The field now reads “lighthouses” while the answer is for “lighthouse”, so the count of 7 is
    // not shown.
    EXPECT_EQ(c.composer.readout->text(), QString::fromUtf8("counting…"));
    c.composer.setThreshold(0.5f);
    LabelDefinition now = *c.composer.currentLabel();
    // The composer stands at 0.5 and the answer carries 0.2, yet word and prompt agree, so it is
    // accepted.
    now.threshold = 0.2f;
    c.composer.showPreview(now, 7, 1200);
    EXPECT_EQ(c.composer.readout->text(), "7 of 1,200 shots");
}

TEST(LabelComposer, ASuggestedStrictnessIsOfferedAndTaken) {
    Composer c;
    LabelDefinition dancing;
    dancing.attribute = "activity";
    dancing.value = "dancing";
    dancing.prompt = "people dancing";
    // A label from a pack, without an id. Only its strictness is up for change, so the keyboard
    // goes straight to the slider.
    dancing.pack = "core";
    c.composer.edit(dancing, true);
    EXPECT_EQ(QApplication::focusWidget(), c.composer.strictness);
    EXPECT_EQ(c.composer.strictness->value(), 300);
    Composer::pause();
    // Taken after the pause, so that a preview asked for by opening the label is not counted as
    // the suggestion's.
    const std::size_t before = c.previews.size();

    // The cut of 0.25 becomes “Use 25%” on the button and 250 on the slider; the reason and the
    // two counts are joined into the tooltip.
    c.composer.showSuggestion(dancing, CutSuggestion{0.25f, "Matches drop off from 55% to 20% here", 40, 500});
    ASSERT_FALSE(c.composer.suggestion->isHidden());
    EXPECT_EQ(c.composer.suggestion->text(), "Use 25%");
    EXPECT_EQ(c.composer.suggestion->toolTip(), "Matches drop off from 55% to 20% here. 40 of 500 shots would match.");
    QTest::mouseClick(c.composer.suggestion, Qt::LeftButton);
    EXPECT_EQ(c.composer.strictness->value(), 250);
    Composer::pause();
    EXPECT_EQ(c.previews.size(), before + 1) << "a new preview after the pause";

    // A suggestion for another label is not this one's; none hides it.
    LabelDefinition other = dancing;
    other.value = "singing";
    c.composer.showSuggestion(other, std::nullopt);
    EXPECT_FALSE(c.composer.suggestion->isHidden());
    c.composer.showSuggestion(dancing, std::nullopt);
    EXPECT_TRUE(c.composer.suggestion->isHidden());

    QTest::mouseClick(c.composer.save, Qt::LeftButton);
    ASSERT_EQ(c.cuts.size(), 1U);
    EXPECT_EQ(c.cuts[0].first.value, "dancing");
    // Taking the suggestion only moved the slider; the strictness is sent when Save is clicked.
    EXPECT_FLOAT_EQ(c.cuts[0].second, 0.25f);
    EXPECT_TRUE(c.saved.empty());
    EXPECT_EQ(c.composer.title->text(), "New label");
}

} // namespace
} // namespace tarnix
