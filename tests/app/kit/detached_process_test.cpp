/*
 * Starts a program with startDetached and has it report which descriptors it inherited, while the
 * test holds an extra one open. The report comes back through a file, since the child isn't waited
 * for.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/kit/detached_process.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

TEST(StartDetached, TheProgramInheritsOnlyStandardInputOutputAndError) {
    testing::TempDir dir;
    // Held open without close-on-exec, as some libraries hold theirs.
    const int opened = ::open((dir / "held").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(opened, 0);
    // F_DUPFD gives the lowest free descriptor from 100 up, with close-on-exec clear, so a leaked
    // one can't pass for the 3 that ls opens itself.
    const int held = ::fcntl(opened, F_DUPFD, 100);
    ::close(opened);
    ASSERT_GE(held, 100);
    ASSERT_EQ(::fcntl(held, F_GETFD) & FD_CLOEXEC, 0);

    // ls lists its own descriptors: the three standard ones and the folder
    // it reads, 3.
    const fs::path listed = dir / "descriptors";
    // The list is written under another name and then moved, so once the file exists it is
    // complete.
    const QString command = QString("ls /proc/self/fd > '%1.part' && mv '%1.part' '%1'").arg(listed.c_str());
    ASSERT_TRUE(startDetached("sh", {"-c", command}));
    const auto deadline = std::chrono::steady_clock::now() + testing::patience;
    while (!fs::exists(listed) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(listed);
    std::string descriptors, line;
    while (std::getline(in, line)) descriptors += line + " ";
    EXPECT_EQ(descriptors, "0 1 2 3 ");
    ::close(held);

    EXPECT_FALSE(startDetached((dir / "missing").c_str(), {}));
}

} // namespace
} // namespace tarnix
