#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "app/launch_fixture.h"
#include "app/running_app.h"
#include "app/running_copy.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using Handed = std::vector<std::vector<fs::path>>;

// Hands the files over from another thread while this one serves the copies.
RunningCopy::Turn handOver(const std::vector<fs::path>& files) {
    auto done = std::async(std::launch::async, [&] { return RunningCopy::handOver(files); });
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) testing::processEventsOnce();
    return done.get();
}

// A relaunched copy listens before the copy it replaces has ended; that one's
// end must not take the address from it.
TEST(RunningCopy, ACopyEndingAfterItsReplacementLeavesTheReplacementReachable) {
    testing::LaunchHome home;
    const fs::path address = RunningCopy::address().toStdString();
    Handed toReplaced, toRelaunched;
    auto replaced = std::make_unique<RunningCopy>([&](auto files) { toReplaced.push_back(files); });
    ASSERT_TRUE(fs::exists(address));
    auto relaunched = std::make_unique<RunningCopy>([&](auto files) { toRelaunched.push_back(files); });
    replaced.reset();
    EXPECT_TRUE(fs::exists(address));
    EXPECT_EQ(handOver({"/clips/A001.mov"}), RunningCopy::Turn::handedOver);
    EXPECT_EQ(toRelaunched, (Handed{{"/clips/A001.mov"}}));
    EXPECT_TRUE(toReplaced.empty());
    EXPECT_EQ(fs::status(address).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Its own socket a copy removes as it ends: a later launch finds no copy
    // and takes the studio.
    relaunched.reset();
    EXPECT_FALSE(fs::exists(address));
    EXPECT_EQ(handOver({}), RunningCopy::Turn::ours);
}

// A copy that holds the studio but takes no files (stopped here, as a debugger
// or a busy window thread holds it) is not closing: the later launch says
// so, and its Quit ends only itself.
TEST(RunningCopy, ALaterLaunchSaysAStoppedCopyIsNotAnsweringAndItsQuitLeavesThatCopyRunning) {
    testing::LaunchHome home;
    testing::RunningApp app(home);
    ASSERT_TRUE(testing::servedPort(app)) << app.log();
    ASSERT_EQ(::kill(app.pid(), SIGSTOP), 0);
    QString said;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(shown); box && box->isVisible()) {
                said = box->text();
                box->buttons().front()->click();
            }
    });
    press.start(50);
    EXPECT_EQ(RunningCopy::handOver({}), RunningCopy::Turn::givenUp);
    EXPECT_EQ(said, "Another copy of Tarnix has the studio open and isn't answering.");
    ASSERT_EQ(::kill(app.pid(), SIGCONT), 0);
    EXPECT_FALSE(app.ended(std::chrono::seconds(2))) << "asked to quit by the later launch";
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

} // namespace
} // namespace tarnix
