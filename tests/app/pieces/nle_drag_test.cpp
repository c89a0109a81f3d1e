/*
 * Tests the drag item that carries picked shots to an editing program. The first pick is in the
 * item as JSON from the start, while the Final Cut document and the XMEML file come from an export
 * that runs through the studio's link. The tests cover asking for the documents at once, an export
 * that fails, and an item, window or link that goes away before the export has ended. The last
 * test reads the JSON back as a drop target does.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QDropEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/pieces/nle_drag.h"
#include "app/studio_on_thread.h"
#include "core/studio/hand_off.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "support/logs.h"
#include "support/scoped_variable.h"

namespace tarnix {
namespace {

using Pick = NLEDrag::Pick;

// A studio whose one clip has three shots, with the hand-off folder in a
// folder of the test's own.
struct DragStudio {
    // Members are built in this order, and later ones need earlier ones: the variable needs the
    // temporary folder's path, and the shots are made on the service's thread.
    testing::StudioOnThread service;
    testing::TempDir videos;
    // HandOff::folder() follows this variable, so exported files land under the test's folder and
    // handedOff() does not see files from elsewhere.
    testing::ScopedVariable videosFolder{"XDG_VIDEOS_DIR", videos.path().string()};
    std::vector<Shot> shots = service.thread.run([this] {
        StudioStore& store = *service.store;
        const ProjectID project = createProject(store, "Shoot", {}, true).id;
        // The documents name the clip's file, which has to be there.
        const std::filesystem::path file = service.dir / "a.mov";
        std::ofstream(file) << "clip";
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        updateClipProbe(store, clip, 10, 25, 16, 16, MediaKind::video, false, std::nullopt, std::nullopt);
        std::vector<NewShot> made;
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        // One value other than 0 gives the vector length 1, where a vector of zeros would have no
        // direction.
        vector[0] = 1;
        // Gives shots of three seconds side by side: 0 to 3, 3 to 6 and 6 to 9.
        for (int k = 0; k < 3; ++k) made.push_back({{k * 3.0, (k + 1) * 3.0}, k * 3.0, vector});
        return replaceShots(store, clip, made);
    });

    // The window the drags start from.
    QObject window;

    // Each range lies inside its own shot, such as 3.25 to 4.5 in the shot from 3 to 6, so the
    // picks are parts of shots and not whole ones.
    std::vector<Pick> threePicks() const {
        return {{shots[0].id, {1.5, 2.75}}, {shots[1].id, {3.25, 4.5}}, {shots[2].id, {6.5, 8}}};
    }
};

// Asks for a type's bytes as a drop target would. For the document types the call may wait until
// the export has ended.
QByteArray lazy(NLEDrag& item, const QString& type) { return item.data(type); }

// An XMEML file was written for a drag.
bool handedOff() {
    // With an error code, exists() answers false where it could otherwise throw. The folder may
    // not have been made yet, and is_empty is asked only once it is there.
    std::error_code ignored;
    return std::filesystem::exists(HandOff::folder(), ignored) && !std::filesystem::is_empty(HandOff::folder());
}

TEST(NLEDrag, NoPicksGiveNoItem) {
    DragStudio studio;
    // Null stands for nothing to drag, so a caller has to check before it uses the item.
    EXPECT_EQ(NLEDrag::pasteboardItem({}, *studio.service.link, studio.window), nullptr);
}

TEST(NLEDrag, TheItemCarriesTheFirstPickAtOnceAndTheDocumentsOnRequest) {
    DragStudio studio;
    std::vector<Pick> picks{{ShotID{42}, {1.5, 4.25}}};
    // The JSON is there before anything is exported, for whatever shot.
    const std::unique_ptr<NLEDrag> early = NLEDrag::pasteboardItem(picks, *studio.service.link, studio.window);
    ASSERT_NE(early, nullptr);
    // Compared as parsed JSON, so neither the order of the keys nor the spacing matters.
    EXPECT_EQ(nlohmann::json::parse(early->data(NLEDrag::shotType).toStdString()),
              nlohmann::json::parse(R"({"shot":42,"in":1.5,"out":4.25})"));
    // The comparison includes the order, with the application's own type first.
    EXPECT_EQ(early->formats(), QStringList({NLEDrag::shotType, NLEDrag::finalCutType, NLEDrag::finalCutLegacyType,
                                             NLEDrag::fileURLType}));

    picks = studio.threePicks();
    const std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem(picks, *studio.service.link, studio.window);
    const nlohmann::json shot = nlohmann::json::parse(item->data(NLEDrag::shotType).toStdString());
    EXPECT_EQ(shot, nlohmann::json({{"shot", picks[0].shot.raw}, {"in", 1.5}, {"out", 2.75}}));
    // Asked at once: the request waits for the export.
    const QByteArray finalCut = lazy(*item, NLEDrag::finalCutType);
    // The request came back with the document, so the export has ended, and the requests below are
    // answered from the same export.
    EXPECT_TRUE(item->done);
    EXPECT_FALSE(finalCut.isEmpty());
    EXPECT_EQ(lazy(*item, NLEDrag::finalCutLegacyType), finalCut);
    EXPECT_TRUE(finalCut.contains("fcpxml version=\"1.11\"")) << finalCut.left(200).toStdString();
    // One asset-clip for each of the three picks, although the JSON names just the first.
    EXPECT_EQ(finalCut.count("<asset-clip"), 3) << finalCut.toStdString();

    const QList<QUrl> urls = item->urls();
    // Stops the test if there is no url, since urls[0] is read next.
    ASSERT_EQ(urls.size(), 1);
    const std::filesystem::path file = urls[0].toLocalFile().toStdString();
    EXPECT_EQ(file.parent_path(), HandOff::folder());
    EXPECT_EQ(file.parent_path(), studio.videos.path() / "Tarnix" / ".handoff");
    EXPECT_TRUE(QRegularExpression("^tarnix-\\d+-[0-9a-f]{8}\\.xml$")
                    .match(QString::fromStdString(file.filename().string()))
                    .hasMatch())
        << file;
    std::ifstream written(file);
    const std::string xmeml((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(xmeml.find("<xmeml version=\"5\">"), std::string::npos) << xmeml.substr(0, 200);
    // The url is followed by CR and LF, the line ending of a URI list.
    EXPECT_EQ(lazy(*item, NLEDrag::fileURLType), urls[0].toEncoded() + "\r\n");
}

// One shot that is not in the store spoils the whole export, even though the second pick is good.
// All three document types and the urls then come back empty, and four requests leave a single
// line in the log.
TEST(NLEDrag, AShotGoneLogsOnceAndAnswersNothing) {
    DragStudio studio;
    // Other tests may have logged here too, so the check is for one line more than before.
    const std::size_t before = testing::loggedIn("drag").size();
    const std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem(
        {{ShotID{999'999}, {1, 2}}, {studio.shots[0].id, {0, 1}}}, *studio.service.link, studio.window);
    for (const QString& type : {NLEDrag::finalCutType, NLEDrag::finalCutLegacyType, NLEDrag::fileURLType})
        EXPECT_TRUE(lazy(*item, type).isEmpty()) << type.toStdString();
    EXPECT_TRUE(item->urls().isEmpty());
    const std::vector<std::string> lines = testing::loggedIn("drag");
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_TRUE(lines.back().starts_with("drag: ")) << lines.back();
}

TEST(NLEDrag, TheExportEndsAfterTheDragHasGone) {
    DragStudio studio;
    // The item is destroyed as soon as it is made. The export must not depend on it, because a
    // drop target may still want the file after the drag object is gone.
    NLEDrag::pasteboardItem(studio.threePicks(), *studio.service.link, studio.window).reset();
    ASSERT_TRUE(testing::processEventsUntil([&] { return handedOff(); }));
}

// The export belongs to the window and not to the item: once the window is gone it stops, though
// the item lives on.
TEST(NLEDrag, AWindowClosedMidDragEndsTheExportAndLeavesTheLinkAlone) {
    DragStudio studio;
    struct Case {
        const char* name;
        // Left for the GUI loop before the window closes: none, or the
        // export's first turn, when it waits for the studio's answer.
        bool started;
    };
    for (const Case& row : {Case{"before the export's turn", false}, Case{"while the studio exports", true}}) {
        auto window = std::make_unique<QObject>();
        const std::unique_ptr<NLEDrag> item =
            NLEDrag::pasteboardItem(studio.threePicks(), *studio.service.link, *window);
        // One turn of the event loop, enough to start the export but not to finish it, so the
        // window closes while the studio's answer is still on its way.
        if (row.started) QApplication::processEvents();
        window.reset();
        // There is no event to wait for when nothing should happen, so half a second is left for a
        // stray export to show itself.
        testing::settle(500);
        EXPECT_FALSE(item->done) << row.name;
        EXPECT_FALSE(handedOff()) << row.name;
    }
    // The link goes the way it goes when its studio closes after its
    // windows: nothing of the drags may reach it any more.
    auto window = std::make_unique<QObject>();
    const std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem(studio.threePicks(), *studio.service.link, *window);
    window.reset();
    // The window goes first and the link second. Work left over from the drag would run into the
    // missing link during the wait below.
    studio.service.link.reset();
    testing::settle(500);
    EXPECT_FALSE(handedOff());
}

// Drop targets take the shot only from drags made here, with a sound range.
TEST(NLEDrag, TheShotIsReadOnlyWhenWhole) {
    struct Case {
        const char* json;
        bool read;
    };
    // Key order is free, but all three keys must be there as numbers and `in` must lie below
    // `out`: 4.25 to 4.25 is refused as well as 5 to 4.25. The number -1e400 does not fit a
    // double, and an array or plain text is refused without an exception reaching the caller.
    const Case cases[] = {
        {R"({"shot":42,"in":1.5,"out":4.25})", true},
        {R"({"out":4.25,"in":1.5,"shot":42})", true},
        {R"({"shot":42,"in":1.5})", false},
        {R"({"shot":"42","in":1.5,"out":4.25})", false},
        {R"({"shot":42,"in":4.25,"out":4.25})", false},
        {R"({"shot":42,"in":5,"out":4.25})", false},
        {R"({"shot":42,"in":null,"out":4.25})", false},
        {R"({"shot":42,"in":-1e400,"out":4.25})", false},
        {R"([42,1.5,4.25])", false},
        {R"(not json)", false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setData(NLEDrag::shotType, c.json);
        EXPECT_EQ(NLEDrag::readShot(data).has_value(), c.read) << c.json;
    }
    QMimeData data;
    data.setData(NLEDrag::shotType, cases[0].json);
    EXPECT_EQ(NLEDrag::readShot(data), (Pick{ShotID{42}, {1.5, 4.25}}));
    // The same bytes dropped from another application.
    QDropEvent external(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, {});
    // The event is made by hand with no drag running, so it has no source object, which is how Qt
    // shows a drag that began in another application.
    EXPECT_TRUE(isExternal(external));
    EXPECT_EQ(NLEDrag::readShot(external), std::nullopt);
}

} // namespace
} // namespace tarnix
