/*
 * Drives the speech language menu against a studio on its own thread and checks the rows it shows,
 * the question it asks and the language it leaves set. Languages is the host as well as the
 * fixture: it owns the studio, the window and the QMenu, answers the question and records what the
 * menu reports. A test makes a menu, waits for setting() to hold a value, opens it, picks a row,
 * waits for the counters to move and then reads the setting back through own(). Store and studio
 * calls go through service.thread.run, while replies reach the menu as the test processes events.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>
#include <vector>

#include "app/pieces/speech_language_host.h"
#include "app/pieces/speech_language_menu.h"
#include "app/studio_on_thread.h"
#include "media/speech_language.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "support/fake_audio_analyzer.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using Status = SpeechLanguageOption::Status;

// A recogniser offering one language of each status; it never transcribes.
class OfferingAnalyzer final : public testing::QuietAudio {
public:
    // The order is relied on by index: French is action 3 in the studio's menu (Automatic,
    // separator, English, French) and action 4 in a project's, which has Studio Default on top.
    std::vector<SpeechLanguageOption> speechLanguages() const override {
        return {{"en-US", "English", Status::installed},
                {"fr-FR", "French", Status::download},
                {"ja-JP", "Japanese", Status::unsupported}};
    }
    // Returns one level for each range asked for, so the result has the same length as the ranges,
    // empty for none.
    std::vector<double> levels(const std::filesystem::path&, const std::vector<TimeRange>& ranges) const override {
        return std::vector<double>(ranges.size(), -30);
    }
};

StudioAdapters offeringAdapters() {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.audio = std::make_shared<OfferingAnalyzer>();
    return adapters;
}

// A studio with one project whose clips with sound are transcribed, and a
// window to ask over; the questions are answered by the test, which hosts
// the menus and writes down what they tell it.
struct Languages final : SpeechLanguageHost {
    // Declared first because the initialiser of project already runs on its thread; it is also
    // destroyed after the members below it.
    testing::StudioOnThread service{offeringAdapters()};
    ProjectID project = service.thread.run([&] { return createProject(*service.store, "Harbour", {}, false).id; });
    QMainWindow window;
    bool withWindow = true;
    std::vector<Alert> asked;
    // Position of the button the test presses: 0 Transcribe Again, 1 New Footage Only, 2 Cancel.
    // Set it before a row is picked.
    int answer = 0;
    // Gets an entry only when a change came with a requeue, so it can be shorter than
    // changedLevels.
    std::vector<Reindexed> queued;
    // An entry without a project stands for the studio's own setting.
    std::vector<std::optional<ProjectID>> changedLevels;
    int changed = 0;
    QMenu menu;

    QWidget* questionWindow() override { return withWindow ? &window : nullptr; }
    void speechLanguageChanged(std::optional<ProjectID> level, const std::optional<Reindexed>& requeued) override {
        if (requeued) queued.push_back(*requeued);
        changedLevels.push_back(level);
        ++changed;
    }

    // The menu keeps a reference to this host and a callback into it, so the result must go before
    // the Languages does. Declaring it after the fixture in a test ensures that.
    std::unique_ptr<SpeechLanguageMenu> make(std::optional<ProjectID> level, bool asksOverWindow = true) {
        withWindow = asksOverWindow;
        auto made = std::make_unique<SpeechLanguageMenu>(*service.link, level, *this, [this](const Alert& alert) {
            asked.push_back(alert);
            return answer;
        });
        made->attach(menu);
        return made;
    }
    // Gives the project clips whose audio counts as indexed, which is what makes the menu ask.
    // Each gets its own path, /footage/0.mov, /footage/1.mov and so on; a count of 0 adds nothing.
    void transcribedClips(int count) {
        service.thread.run([&] {
            for (int index = 0; index < count; ++index) {
                const Clip clip = *addClip(*service.store, project, "/footage/" + std::to_string(index) + ".mov",
                                           std::nullopt, MediaKind::video, 1000);
                setHasAudio(*service.store, clip.id, true);
                setAudioState(*service.store, clip.id, IndexState::indexed, std::nullopt);
            }
        });
    }
    // The language set at that level itself, empty when it follows a default. The call waits for
    // the studio thread to return it.
    std::optional<std::string> own(std::optional<ProjectID> level) {
        return service.thread.run([&] { return speechLanguage(*service.studio, level).own; });
    }
    // Sends the signal Qt sends before a menu shows, without popping one up.
    void open() { Q_EMIT menu.aboutToShow(); }
    // Title, checked, enabled and subtitle of each item, "-" a separator.
    std::vector<std::string> shown() const {
        std::vector<std::string> rows;
        for (QAction* item : menu.actions()) {
            if (item->isSeparator()) {
                rows.push_back("-");
                continue;
            }
            std::string row = item->text().toStdString() + (item->isChecked() ? " checked" : "") +
                              (item->isEnabled() ? "" : " disabled");
            // Only rows with a second line are widget actions, and the last label in their widget
            // is that line. The unsupported language thus reads "Japanese disabled / Not available
            // on this computer".
            if (auto* subtitled = qobject_cast<QWidgetAction*>(item))
                row += " / " + subtitled->defaultWidget()->findChildren<QLabel*>().last()->text().toStdString();
            rows.push_back(row);
        }
        return rows;
    }
};

TEST(SpeechLanguageMenu, FillsInPlaceOnceTheSettingIsRead) {
    Languages languages;
    const auto studioMenu = languages.make(std::nullopt);
    // Opened before the first read returns: empty, then filled.
    languages.open();
    // The test has processed no events since make(), so the result of the read cannot have been
    // delivered yet.
    EXPECT_TRUE(languages.menu.actions().isEmpty());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !languages.menu.actions().isEmpty(); }));
    EXPECT_EQ(languages.shown(),
              (std::vector<std::string>{"Automatic checked", "-", "English", "French / Downloads when chosen",
                                        "Japanese disabled / Not available on this computer"}));
    // An item with a second line is chosen by a click on it.
    auto& french = *qobject_cast<QWidgetAction*>(languages.menu.actions()[3]);
    // Clicks the row's widget rather than calling trigger(), so the path of a real mouse press is
    // covered.
    QTest::mouseClick(french.defaultWidget(), Qt::LeftButton);
    ASSERT_TRUE(testing::processEventsUntil([&] { return languages.changed == 1; }));
    EXPECT_EQ(languages.own(std::nullopt), "fr-FR");
    EXPECT_EQ(languages.changedLevels, std::vector<std::optional<ProjectID>>{std::nullopt}) << "the studio's";
    // The studio has no indexed clips here, so the change goes through without a question.
    EXPECT_TRUE(languages.asked.empty());
}

TEST(SpeechLanguageMenu, AProjectFollowingTheStudioChecksTheStudioDefault) {
    Languages languages;
    // Set before the menu is made, so that its first read already finds English as the default.
    languages.service.thread.run([&] { setSpeechLanguage(*languages.service.studio, std::nullopt, "en-US", false); });
    const auto projectMenu = languages.make(languages.project);
    ASSERT_TRUE(testing::processEventsUntil([&] { return projectMenu->setting().has_value(); }));
    languages.open();
    // The name in brackets comes from displayName, whereas the "English" row carries the title the
    // analyzer offers; the two need not match.
    const std::string english = SpeechLanguage::displayName("en-US");
    // The check stands on the default row and not on English, because the project has no language
    // of its own.
    EXPECT_EQ(languages.shown(), (std::vector<std::string>{"Studio Default (" + english + ") checked", "Automatic", "-",
                                                           "English", "French / Downloads when chosen",
                                                           "Japanese disabled / Not available on this computer"}));
}

TEST(SpeechLanguageMenu, AsksBeforeTranscribingIndexedClipsAgain) {
    struct Case {
        int clips;
        int answer; // -1: no window to ask over
        std::size_t asked;
        // The project's own language afterwards. It starts with none, so a cancelled choice leaves
        // it empty.
        std::optional<std::string> language;
        // Counts reports, not clips: two clips transcribed again make one report, whose own count
        // is 2.
        std::size_t queued;
        int changed;
    };
    const Case cases[] = {
        {0, 0, 0, "fr-FR", 0, 1}, // nothing indexed: nothing asked
        {1, 2, 1, std::nullopt, 0, 0}, // Cancel calls nothing
        {1, 1, 1, "fr-FR", 0, 1}, // New Footage Only changes, queues nothing
        {2, 0, 1, "fr-FR", 1, 1}, // Transcribe Again queues
        {1, -1, 0, "fr-FR", 0, 1}, // no window: new footage only
    };
    for (const Case& test : cases) {
        // A fresh studio and host for each case, so the counters start at zero and no clips carry
        // over.
        Languages languages;
        languages.transcribedClips(test.clips);
        languages.answer = test.answer;
        // An answer of -1 makes questionWindow() return null; the callback is then expected not to
        // run, so -1 is never handed back as a button.
        const auto projectMenu = languages.make(languages.project, test.answer >= 0);
        ASSERT_TRUE(testing::processEventsUntil([&] { return projectMenu->setting().has_value(); }));
        languages.open();
        languages.menu.actions()[4]->trigger();
        // Waits on both counters, since Cancel moves only asked and a case without a question
        // moves only changed. It is an EXPECT so that a mismatch still reaches the checks below,
        // which name the case.
        EXPECT_TRUE(testing::processEventsUntil(
            [&] { return languages.changed == test.changed && languages.asked.size() == test.asked; }));
        // What a cancelled choice might still do has run by now.
        languages.own(languages.project);
        // Delivers whatever the studio thread has posted back to this thread.
        QApplication::processEvents();
        EXPECT_EQ(languages.asked.size(), test.asked) << test.clips << " " << test.answer;
        EXPECT_EQ(languages.own(languages.project), test.language) << test.clips << " " << test.answer;
        EXPECT_EQ(languages.queued.size(), test.queued) << test.clips << " " << test.answer;
        EXPECT_EQ(languages.changed, test.changed) << test.clips << " " << test.answer;
        // Builds as many copies of the project as there were changes, so Cancel compares with an
        // empty list.
        EXPECT_EQ(languages.changedLevels, std::vector<std::optional<ProjectID>>(test.changed, languages.project));
        if (test.queued == 1) {
            EXPECT_EQ(languages.queued[0].queued, test.clips);
        }
        if (test.asked == 1) {
            const Alert& alert = languages.asked[0];
            EXPECT_EQ(alert.message, test.clips == 1 ? "Transcribe 1 clip again?" : "Transcribe 2 clips again?");
            EXPECT_EQ(alert.informative, "Transcribes the audio already indexed in " +
                                             QString::fromStdString(SpeechLanguage::displayName("fr-FR")) +
                                             ". Selects and notes stay.");
            // This order gives the numbers in answer their meaning.
            EXPECT_EQ(alert.buttons, (QStringList{"Transcribe Again", "New Footage Only", "Cancel"}));
            EXPECT_EQ(alert.window, &languages.window);
        }
    }
}

// Picking Studio Default clears the project's own English. The studio has no language set either,
// so the question must describe automatic choice instead of naming a language.
TEST(SpeechLanguageMenu, TheStudioDefaultOfAProjectIsAskedAboutAsAutomatic) {
    Languages languages;
    languages.service.thread.run(
        [&] { setSpeechLanguage(*languages.service.studio, languages.project, "en-US", false); });
    languages.transcribedClips(1);
    // New Footage Only: the setting changes although the clip is not queued again.
    languages.answer = 1;
    const auto projectMenu = languages.make(languages.project);
    ASSERT_TRUE(testing::processEventsUntil([&] { return projectMenu->setting().has_value(); }));
    languages.open();
    // Unchecked, because the project still has its own language at this point.
    ASSERT_EQ(languages.shown().front(), "Studio Default (Automatic)");
    languages.menu.actions()[0]->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return languages.changed > 0; }));
    ASSERT_EQ(languages.asked.size(), 1U);
    EXPECT_EQ(languages.asked[0].informative,
              "Transcribes the audio already indexed, each clip in the language it is spoken in. Selects and notes "
              "stay.");
    EXPECT_EQ(languages.own(languages.project), std::nullopt);
    // The menu shown reads the change back in place.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return languages.shown().front() == "Studio Default (Automatic) checked"; }));
}

} // namespace
} // namespace tarnix
