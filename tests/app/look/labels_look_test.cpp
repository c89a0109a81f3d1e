/*
 * Shows the labels page on the real screen in two states, filled and without its models, and saves
 * a picture of each for a person to look at. Vocabulary, shot counts and gaps are handed to the
 * controller directly, so no store has to be set up. The checks count sampled colours, which tells
 * a drawn area from a blank one but not a right picture from a wrong one; the second test also
 * measures its label. Content that must fit a laid-out page is set after the window is shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "app/labels/banner.h"
#include "app/labels/label_composer.h"
#include "app/labels/labels_controller.h"
#include "app/labels/labels_outline.h"
#include "look.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// Fields not listed here keep the defaults of LabelDefinition.
LabelDefinition own(std::int64_t id, const char* attribute, const char* value, const char* prompt, bool enabled) {
    LabelDefinition label;
    label.id = LabelID{id};
    label.attribute = attribute;
    label.value = value;
    label.prompt = prompt;
    label.enabled = enabled;
    return label;
}

// The page as a studio of 1,480 shots shows it in a project's scope: a
// pack chosen for the studio, the user's own labels, one switched off,
// labels on nothing and on nearly everything, and a gap of settings.
TEST(Look, TheLabelsPage) {
    LabelsController page;
    QWidget& view = page.view();
    view.setWindowTitle("Labels");
    page.setProject(LabelsController::ProjectRef{ProjectID{3}, "Wedding"});
    page.scope->setCurrentIndex(1);
    page.banner->show("Choose what you shoot", "");
    LabelVocabulary vocabulary;
    vocabulary.packs = {"wedding"};
    vocabulary.rows = {own(1, "subject", "sparklers", "guests waving sparklers at night", true),
                       own(2, "subject", "confetti", "confetti thrown over a couple", false),
                       own(3, "setting", "beach", "", false)};
    // Labels are matched to counts by labelKey. "child" has a count of 0, while "confetti" and
    // "beach" have no entry, so both ways of having no number reach the page. "woman" is on 1203
    // of 1480 shots, about 81%.
    std::map<std::string, std::int64_t> counts{
        {labelKey("subject", "sparklers"), 212}, {labelKey("subject", "woman"), 1203},
        {labelKey("subject", "man"), 640},       {labelKey("subject", "child"), 0},
        {labelKey("subject", "crowd"), 88},      {labelKey("setting", "indoor"), 1190}};
    page.update(vocabulary, counts, 1480, LabelsController::Own{{}, {}});
    page.showGaps({{"setting", {UnnamedGroup{ShotID{44}, 12, {"beach", "sunset"}, {"dune 12%"}}}},
                   {"subject", {UnnamedGroup{ShotID{45}, 9, {}, {}}}}});
    testing::showWindow(view, QRect(30, 20, 1100, 960));
    page.outline->selectionModel()->clearSelection();
    page.outline->setFocus();
    // The nested index picks the first row under the first heading, not the heading itself.
    page.outline->selectionModel()->select(page.outline->model()->index(0, 0, page.outline->model()->index(0, 0)),
                                           QItemSelectionModel::ClearAndSelect);
    // The 12 is the size of the "setting" gap passed to showGaps. The category is dereferenced, so
    // its name must be one that named() knows.
    page.composer->startNaming(12, *LabelCategory::named("setting"));
    QTest::keyClicks(page.composer->name, "dunes");
    QTest::keyClicks(page.composer->prompt, "sand dunes at golden hour");
    // The label is read back from the composer, so both fields must be typed before this;
    // currentLabel() is dereferenced and has to hold a value here.
    page.composer->showPreview(*page.composer->currentLabel(), 31, 1480);
    const QImage top = saveScreen("labels-page");
    EXPECT_GT(colours(top, onScreen(*page.outline)), 6U);
    EXPECT_GT(colours(top, onScreen(*page.banner)), 2U);

    // Further down: the settings with their gap, under their pinned heading.
    const QModelIndex settings = page.outline->model()->index(1, 0);
    page.outline->scrollTo(page.outline->model()->index(page.outline->model()->rowCount(settings) - 1, 0, settings),
                           QAbstractItemView::PositionAtBottom);
    // A scroll bar keeps its value within its range, so the extra 40 cannot run past the end.
    page.outline->verticalScrollBar()->setValue(page.outline->verticalScrollBar()->value() + 40);
    const QImage gaps = saveScreen("labels-page-gaps");
    EXPECT_GT(colours(gaps, onScreen(*page.outline)), 6U);
}

// Without the models the page says where they go, whole, however long the
// folder's path: the sentence comes once the page has been laid out.
TEST(Look, TheLabelsPageWithoutItsModels) {
    LabelsController page;
    QWidget& view = page.view();
    view.setWindowTitle("Labels");
    page.update({}, {}, 0, LabelsController::Own{{}, {}});
    testing::showWindow(view, QRect(30, 20, 1440, 900));
    const QString resources = "/home/editor/Applications/Tarnix-2026.12/share/tarnix/resources";
    page.showPicturesUnworded("Labels can't be seen in pictures without the image and text models: put "
                              "ViT-B-16-SigLIP-256-image.tsmodel and ViT-B-16-SigLIP-256-text.tsmodel in " +
                              resources + "/models and siglip_vocab.txt in " + resources + ", then open Tarnix again.");
    // The new text asks for a layout through the event queue; the label's size is stale until that
    // has run.
    QApplication::processEvents();
    const QImage shown = saveScreen("labels-page-without-models");
    QLabel& said = *page.picturesUnworded;
    // heightForWidth is the height the wrapped text needs at the label's present width, so a
    // smaller height would hide its last lines.
    EXPECT_GE(said.height(), said.heightForWidth(said.width())) << "the sentence is cut off below";
    EXPECT_LE(said.sizeHint().width(), said.width()) << said.sizeHint().width();
    EXPECT_GT(colours(shown, onScreen(said)), 1U);
}

} // namespace
} // namespace tarnix
