#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "platform/model_fixtures.h"
#include "store/usage.h"
#include "support/patience.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

const std::string sigLIP = "ViT-B-16-SigLIP-256", peCore = "PE-Core-B-16";

// The resources folder of a launch as a user lays it out: the test towers of
// each image/text pair in its models folder, the tokenizer files beside it.
void installModels(const fs::path& resources, const std::vector<std::string>& pairs,
                   const std::vector<std::string>& tokenizers) {
    fs::create_directories(resources / "models");
    for (const std::string& pair : pairs)
        for (const char* tower : {"-image.tsmodel", "-text.tsmodel"})
            fs::create_directory_symlink(testing::testModels() / (pair + tower), resources / "models" / (pair + tower));
    for (const std::string& file : tokenizers) fs::copy_file(testing::testModels() / file, resources / file);
}

// The SigLIP pair with its image tower's model a pipe: its load waits, as
// on a drive slow to answer, until releaseLoad.
fs::path installHeldSigLIP(const fs::path& resources) {
    installModels(resources, {sigLIP}, {"siglip_vocab.txt"});
    const fs::path image = resources / "models" / "ViT-B-16-SigLIP-256-image.tsmodel";
    fs::remove(image);
    fs::create_directory(image);
    const fs::path pipe = image / "model.pt";
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    return pipe;
}

// The pipe's writing end once the load has begun to read it; -1 before.
int loadUnderWay(const fs::path& pipe) { return ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

// The drive answers: the model's file takes the pipe's place, and the read
// under way ends. The load then reads the file.
void releaseLoad(const fs::path& pipe, int writer) {
    const fs::path file = pipe.parent_path() / "model.pt.new";
    fs::copy_file(testing::testModels() / "ViT-B-16-SigLIP-256-image.tsmodel" / "model.pt", file);
    fs::rename(file, pipe);
    ::close(writer);
}

TEST(ModelsAtLaunch, TheSigLIPPairAloneLaunchesWithoutAReranker) {
    testing::Launch launch;
    installModels(launch.home / "resources", {sigLIP}, {"siglip_vocab.txt"});
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    EXPECT_EQ(launch.delegate.studio->adapters.embedder->name(), sigLIP);
    EXPECT_EQ(launch.delegate.studio->adapters.reranker, nullptr);
    EXPECT_TRUE(launch.alerts.empty());
}

// With the PE-Core pair too, its merges beside the models folder as well
// make it the reranker; without them it is left out.
TEST(ModelsAtLaunch, TheTokenizerFilesBesideTheModelsFolderServeBothPairs) {
    struct Case {
        std::vector<std::string> tokenizers;
        std::string reranker;
    };
    for (const Case& each : {Case{{"siglip_vocab.txt", "bpe_merges.txt"}, peCore}, Case{{"siglip_vocab.txt"}, ""}}) {
        testing::Launch launch;
        installModels(launch.home / "resources", {sigLIP, peCore}, each.tokenizers);
        launch.run();
        ASSERT_NE(launch.delegate.studio, nullptr) << each.reranker;
        const StudioAdapters& adapters = launch.delegate.studio->adapters;
        EXPECT_EQ(adapters.embedder->name(), sigLIP);
        EXPECT_EQ(adapters.reranker ? adapters.reranker->name() : "", each.reranker);
        EXPECT_TRUE(launch.alerts.empty());
    }
}

TEST(ModelsAtLaunch, AMissingPartOfTheModelsEndsTheLaunch) {
    testing::Launch launch;
    installModels(launch.home / "resources", {sigLIP}, {});
    launch.run();
    EXPECT_EQ(launch.delegate.studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Tarnix Can't Open");
    EXPECT_EQ(launch.alerts[0].informative, "Part of the app is missing. Download Tarnix again and replace this copy.");
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"Quit"});
    EXPECT_EQ(launch.exitCode, 1);
}

TEST(ModelsAtLaunch, TheWindowShowsAndAnswersInputWhileTheModelsWarmUp) {
    testing::Launch launch;
    installModels(launch.home / "resources", {sigLIP}, {"siglip_vocab.txt"});
    Logger("tests").notice("models warming at launch");
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    MainWindowController& controller = *launch.delegate.windows().main;
    EXPECT_TRUE(controller.window().isVisible());
    controller.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.window(), testing::patienceMs));
    QTest::keyClick(&controller.window(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller.areas()->area(), Area::library);

    // Both towers warm on the studio thread's background work, started only
    // once the window was up.
    StudioStore& store = *launch.delegate.studio->store;
    ASSERT_TRUE(testing::eventually([&] { return recentTimings(store, "load_model", 5).size() == 2u; }));
    std::vector<std::string> order;
    bool thisLaunch = false;
    for (const LogLine& line : recentLogLines()) {
        thisLaunch = thisLaunch || line.message == "models warming at launch";
        if (thisLaunch && (line.message.starts_with("launched in ") || line.message.starts_with("load_model ")))
            order.push_back(line.message.substr(0, line.message.find(' ')));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"launched", "load_model", "load_model"}));
}

// Quit Tarnix while the models still load: it ends at once, and the load,
// left to end alone, opens no studio and asks nothing.
TEST(ModelsAtLaunch, QuittingWhileTheModelsLoadDoesNotWaitForThem) {
    testing::Launch launch;
    const fs::path pipe = installHeldSigLIP(launch.home / "resources");
    launch.delegate.applicationDidFinishLaunching();
    int writer = -1;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        if (writer == -1) writer = loadUnderWay(pipe);
        return writer != -1;
    }));
    // The load goes on once the quit has ended, or at the deadline when the
    // quit waits for the load.
    std::promise<void> quit;
    auto released = std::async(std::launch::async, [pipe, writer, ended = quit.get_future()] {
        const bool first = ended.wait_for(testing::patience) == std::future_status::ready;
        releaseLoad(pipe, writer);
        return first;
    });
    QTimer::singleShot(0, [&] { launch.delegate.mainMenu->item("terminate")->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    launch.delegate.applicationWillTerminate();
    quit.set_value();
    EXPECT_TRUE(released.get()) << "the quit waited for the models";
    EXPECT_TRUE(testing::processEventsUntil([&] { return !launch.delegate.loadsRunning(); }));
    for (int round = 0; round < 10; ++round) QApplication::processEvents();
    EXPECT_EQ(launch.delegate.studio, nullptr);
    EXPECT_TRUE(launch.alerts.empty());
    EXPECT_FALSE(launch.exitCode);
}

// The program asked to end while its models load ends at once; the next
// launch opens the studio that one was opening.
TEST(ModelsAtLaunch, TheProgramEndsAtOnceWhileItsModelsLoad) {
    testing::LaunchHome home;
    const fs::path pipe = installHeldSigLIP(home.home / "resources");
    int writer = -1;
    {
        testing::RunningApp app(home);
        ASSERT_TRUE(testing::eventually([&] {
            if (writer == -1) writer = loadUnderWay(pipe);
            return writer != -1;
        })) << app.log();
        EXPECT_EQ(app.terminate(), 0) << app.log();
    }
    ::close(writer);
    fs::remove_all(home.home / "resources" / "models");
    testing::RunningApp next(home);
    EXPECT_TRUE(next.logged("launched in ")) << next.log();
    EXPECT_EQ(next.terminate(), 0) << next.log();
}

} // namespace
} // namespace tarnix
