/*
 * Draws the browse views from hand-made data, with no studio behind them, and judges each by a
 * saved screen. Pictures come from stills: StillSource feeds a ThumbnailCache for the day lanes
 * and the groups, while the people strip gets its faces from a callback. Each test fills its view,
 * shows the window, waits where pictures arrive later, then counts the colours inside the view's
 * rectangle, since a blank view would have very few.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browse/day_lanes_view.h"
#include "app/browse/explore_strips.h"
#include "app/browse/groups_view.h"
#include "app/browse/words_view.h"
#include "app/kit/theme.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/studio_on_thread.h"
#include "look.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;
using testing::testStills;

// Copies width * 4 bytes from each row, so any padding at the end of a scan line stays out and the
// buffer is tightly packed: a 10 by 5 image gives 200 bytes.
Picture pictureOf(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* row = rgba.constScanLine(y);
        bytes.insert(bytes.end(), row, row + rgba.width() * 4);
    }
    return Picture(rgba.width(), rgba.height(), std::move(bytes));
}

// Answers each clip's frames with its still, a turn later as a decoder would.
class StillSource final : public ThumbnailSource {
public:
    // Needs at least one still, as picture() takes the clip's id modulo their number.
    explicit StillSource(std::vector<QImage> stills) : stills_(std::move(stills)) {}
    // The time and the stop token are ignored, so every frame of a clip is the same still: with
    // three stills, clip 7 gets the one at index 1. The still is converted before the timer is
    // set, so the later call holds its own copy.
    void picture(const Clip& clip, double, std::stop_token, std::function<void(std::optional<Picture>)> done) override {
        const QImage& still = stills_[std::size_t(clip.id.raw) % stills_.size()];
        QTimer::singleShot(0, [done = std::move(done), picture = pictureOf(still)] { done(picture); });
    }
    void levels(const Shot&, const Clip&, std::int64_t, std::stop_token,
                std::function<void(std::vector<float>)> done) override {
        // Answered with no levels and within the call itself, unlike the pictures.
        done({});
    }

private:
    std::vector<QImage> stills_;
};

// A wall-clock time on one fixed day in the machine's own time zone, as seconds since 1970. Qt
// counts milliseconds, hence the division.
Date local(int hour, int minute, int second = 0) {
    return Date{double(QDateTime(QDate(2024, 6, 14), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch()) /
                1000.0};
}

Clip clip(std::int64_t id, double duration) {
    Clip made;
    made.id = ClipID{id};
    made.filename = "A";
    made.filename += std::to_string(id);
    made.filename += ".mov";
    made.duration = duration;
    made.width = 1920;
    made.height = 1080;
    return made;
}

QWidget& darkWindow(QWidget& window, const char* title) {
    window.setWindowTitle(title);
    applySurface(window, Theme::background(), std::nullopt, 0);
    return window;
}

TEST(Look, TheDayInCameraLanes) {
    const testing::TempDir dir;
    // Declared before the window, so the lanes, which hold a bare pointer to it, are destroyed
    // first.
    ThumbnailCache cache(std::make_unique<StillSource>(testStills(dir.path())));
    QWidget window;
    darkWindow(window, "Day");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    auto* bar = new DayBar(&window);
    auto* lanes = new DayLanesView(&window);
    column->addWidget(bar);
    column->addWidget(lanes);
    column->addStretch(1);

    DaySheet sheet;
    sheet.day = local(0, 0);
    sheet.start = local(10, 5);
    sheet.end = local(12, 50);
    // Neighbouring days lie 86400 seconds to either side, so the bar has a day to go back to, and
    // the last check expects its back button to be showing.
    sheet.days = {Date{sheet.day.secondsSince1970 - 86400}, sheet.day, Date{sheet.day.secondsSince1970 + 86400}};
    sheet.parts = {Chapter{"prep", "Getting ready", local(10, 5), local(10, 55), 8},
                   Chapter{"vows", "Ceremony", local(11, 40), local(12, 20), 12},
                   Chapter{"party", "Reception", local(12, 20), local(12, 50), 5}};
    // No clip added below touches this gap: the last one before it ends at 10:49 and the next
    // starts at 11:40.
    sheet.gaps = {DayGap{local(10, 55), local(11, 40)}};
    DayLane a{"A cam", std::nullopt, false, {}};
    DayLane b{"B cam", std::nullopt, false, {}};
    DayLane sound{"Zoom H5", std::nullopt, true, {}};
    std::int64_t next = 1;
    // Numbers the clips from 1 in the order of the calls and files each under the same id in its
    // lane and in lanes->clips. The sync arguments below count on that order, since ClipID{1} is
    // the first clip added. A start of 10:05 with 900 seconds ends at 10:20.
    const auto add = [&](DayLane& lane, Date start, double seconds, MediaKind kind, std::optional<ClipID> sync) {
        const ClipID id{next++};
        lane.clips.push_back(DayClip{id, start, Date{start.secondsSince1970 + seconds}, kind, 1, sync});
        lanes->clips.emplace(id, clip(id.raw, seconds));
    };
    add(a, local(10, 5), 900, MediaKind::video, std::nullopt);
    add(a, local(10, 24), 1500, MediaKind::video, std::nullopt);
    add(a, local(11, 40), 1200, MediaKind::video, ClipID{1});
    add(a, local(12, 5), 2400, MediaKind::video, std::nullopt);
    add(b, local(10, 30), 600, MediaKind::video, std::nullopt);
    add(b, local(11, 45), 1500, MediaKind::video, ClipID{1});
    add(b, local(12, 25), 900, MediaKind::video, std::nullopt);
    add(sound, local(11, 40), 2400, MediaKind::audio, std::nullopt);
    // The lanes are copied here, so a clip added to a, b or sound afterwards would not reach the
    // sheet.
    sheet.lanes = {a, b, sound};
    lanes->thumbnails = &cache;
    lanes->setSheet(sheet);
    lanes->stretch = Stretch{local(11, 45), local(12, 10)};
    lanes->setPlayhead(local(11, 52));
    bar->show(sheet.days, sheet);

    testing::showWindow(window, QRect(40, 40, 1100, 360));
    // StillSource answers through the event loop, so without this wait the screen could be saved
    // before the frames are in.
    ASSERT_TRUE(testing::processEventsUntil([&] { return cache.frames.count() >= 8; }));
    const QImage screen = saveScreen("browse-day-lanes");
    EXPECT_GT(colours(screen, onScreen(*lanes)), 20U);
    EXPECT_FALSE(bar->back->isHidden());
}

TEST(Look, TheLookAlikeGroups) {
    const testing::TempDir dir;
    ThumbnailCache cache(std::make_unique<StillSource>(testStills(dir.path())));
    QWidget window;
    darkWindow(window, "Groups");
    auto* view = new GroupsView(&window);
    view->setGeometry(20, 20, 760, 520);
    view->thumbnails = &cache;
    std::vector<LookAlikeGroup> groups;
    const char* names[] = {"Rings on the table", "Walk down the aisle", "First dance", "Cake", "Toasts"};
    std::int64_t shot = 1;
    for (int index = 0; index < 5; ++index) {
        LookAlikeGroup group;
        group.name = names[index];
        // Even groups get three takes and odd ones two, 13 shots in all. The shot number runs on
        // across groups, so no id repeats.
        for (int take = 0; take < 3 - index % 2; ++take, ++shot) {
            const Clip owner = clip(shot, 30);
            group.results.emplace_back(Shot{ShotID{shot}, owner.id, {0, 5}, 2, false}, owner, 1, 2, std::nullopt,
                                       std::vector<std::string>{}, std::vector<std::string>{}, false,
                                       std::vector<ShotResult>{});
            // Hours follow the group and minutes the take: the second take of the third group is
            // at 12:09.
            group.times.push_back(local(10 + index, take * 9));
        }
        // Each group has at least two results, so front() has something to return.
        group.best = group.results.front().shot.id;
        // Claims more shots than there are results in all but the first group: the fourth has two
        // results and says five.
        group.shots = std::int64_t(group.results.size()) + index;
        groups.push_back(group);
    }
    view->show(groups, "Not enough indexed footage to group yet.");
    testing::showWindow(window, QRect(40, 40, 800, 560));
    // Ten of the 13 pictures are enough, so the test does not depend on every tile having asked
    // for its own.
    ASSERT_TRUE(testing::processEventsUntil([&] { return cache.cache.count() >= 10; }));
    const QImage screen = saveScreen("browse-groups");
    EXPECT_GT(colours(screen, onScreen(*view)), 20U);
}

TEST(Look, TheWordsTranscriptAndThePeopleStrip) {
    const testing::TempDir dir;
    const std::vector<QImage> faces = testStills(dir.path());
    QWidget window;
    darkWindow(window, "Words");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* strip = new PeopleStrip(&window);
    auto* words = new WordsView(&window);
    column->addWidget(strip);
    column->addWidget(words, 1);

    std::size_t face = 0;
    // Set before show(), which is given the rows that need faces. Each request takes the next
    // still whatever the FaceID, starting over after the last, and is answered within the call.
    strip->onThumbnail = [&](FaceID, std::function<void(const std::optional<QImage>&)> done) {
        done(faces[face++ % faces.size()]);
    };
    std::vector<PeopleStrip::Row> rows;
    const char* people[] = {"Ana Lucia", "Ben", "Cal", "Dee"};
    for (int index = 0; index < 4; ++index) {
        Person person;
        person.id = PersonID{index + 1};
        person.name = people[index];
        // The counts fall by nine from row to row: 40, 31, 22, 13.
        rows.push_back({person, 40 - index * 9, FaceID{index + 1}});
    }
    strip->chosen = PersonID{1};
    strip->show(rows, {}, false);

    // The key is kept only for a line that has a speaker. The test reads made.speaker because the
    // parameter has already been moved from.
    const auto line = [](std::string text, Date at, std::optional<std::string> speaker, std::string key, bool dimmed) {
        SpokenLine made;
        made.text = std::move(text);
        made.at = at;
        made.speaker = std::move(speaker);
        if (made.speaker) made.speakerKey = key;
        made.dimmed = dimmed;
        return made;
    };
    // The two short lines one second apart have the same words and speaker but differ in dimmed,
    // so both looks are in one picture.
    words->passages = {
        SpokenPassage{local(11, 41),
                      local(11, 48),
                      {"Ana Lucia", "Voice 2"},
                      {line("We are gathered here today to celebrate the two of you.", local(11, 41), "Ana Lucia",
                            "ana lucia", false),
                       line("Do you take this ring as a sign of my love and faithfulness, today and every day "
                            "that follows?",
                            local(11, 42), "Voice 2", "voice 2", false),
                       line("I do.", local(11, 42, 30), "Ana Lucia", "ana lucia", false),
                       line("I do.", local(11, 42, 31), "Ana Lucia", "ana lucia", true)}},
        SpokenPassage{local(12, 30),
                      local(12, 31),
                      {"Ben"},
                      {line("Raise your glasses, everyone.", local(12, 30), "Ben", "ben", false)}},
    };
    words->emptyText = "Nothing has been transcribed in this project yet.";
    // Comes after the passages and the empty text are assigned, so that it works on the finished
    // data.
    words->reload();
    testing::showWindow(window, QRect(40, 40, 900, 620));
    words->focus();
    // No wait for pictures is needed here: the faces are answered within the call, and the
    // transcript is given text alone.
    const QImage screen = saveScreen("browse-words-people");
    EXPECT_GT(colours(screen, onScreen(*strip)), 10U);
    EXPECT_GT(colours(screen, onScreen(*words)), 4U);
}

} // namespace
} // namespace tarnix
