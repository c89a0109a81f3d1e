#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/stacks/export_destination.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A writer killed halfway through the document, as a kill or a power cut
// ends one: the file size limit ends the child inside its write.
void writeCutShort(const std::filesystem::path& destination) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            writeDocument(destination, std::string(1 << 20, 'x'));
        } catch (...) {}
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the child was not cut short";
}

TEST(ExportDestination, AWriterCutShortLeavesTheFolderAsItWas) {
    testing::TempDir dir;
    const std::filesystem::path keeper = dir / "Keeper.fcpxml";
    std::ofstream(keeper) << "the last export";
    const std::set<std::string> before = entries(dir.path());

    writeCutShort(keeper);
    EXPECT_EQ(contents(keeper), "the last export") << "a cut write never replaces the document";
    EXPECT_EQ(entries(dir.path()), before) << "the cut writer left a file beside the document";

    writeDocument(keeper, "<fcpxml/>");
    EXPECT_EQ(contents(keeper), "<fcpxml/>");
    EXPECT_EQ(entries(dir.path()), before);
}

// What a writer cut short between naming its file and renaming it, or on a
// file system without unnamed files, leaves beside the document goes with
// the next write of that document. A live writer's file, locked in an open
// of its own, another document's, and whatever the user or another tool
// keeps beside the document under a name of the same shape stay, however
// often the document is written again.
TEST(ExportDestination, TheNextWriteRemovesOnlyWhatAWriterCutShortLeft) {
    testing::TempDir dir;
    const std::filesystem::path keeper = dir / "Keeper.fcpxml";
    const std::filesystem::path abandoned = dir / ".Keeper.fcpxml.tarnix-a1b2c3";
    const std::filesystem::path writing = dir / ".Keeper.fcpxml.tarnix-Zq81xT";
    const std::set<std::string> kept = {
        "Keeper.fcpxml",         ".Keeper.fcpxml.tarnix-Zq81xT", ".Other.fcpxml.tarnix-a1b2c3", ".Keeper.fcpxml.backup",
        ".Keeper.fcpxml.Ab12Cd", ".Keeper.fcpxml.a1b2c3",        ".Keeper.fcpxml.tarnix-a1b2c",
    };
    std::ofstream(abandoned) << "half";
    for (const std::string& name : kept) std::ofstream(dir / name) << "theirs";
    const int held = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    for (int write = 0; write < 10; ++write) {
        if (write == 4) writeCutShort(keeper);
        writeDocument(keeper, "<fcpxml/>");
    }
    EXPECT_EQ(contents(keeper), "<fcpxml/>");
    EXPECT_EQ(entries(dir.path()), kept);
    EXPECT_EQ(contents(dir / ".Keeper.fcpxml.backup"), "theirs");
    ::close(held);
}

} // namespace
} // namespace tarnix
