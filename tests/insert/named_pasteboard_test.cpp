/*
 * Exercises NamedPasteboard, which shares typed strings between processes through the runtime
 * folder. The fixture points XDG_RUNTIME_DIR at a fresh folder before a test opens a pasteboard,
 * and tests then open the same name more than once, in one process or in two, to see that what one
 * writes the other reads. They also pin the change count, the names that are refused, the folder's
 * permissions and that a read gives a whole value.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "insert/named_pasteboard.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// Each test's pasteboards live in a runtime folder of its own.
class NamedPasteboardTest : public ::testing::Test {
protected:
    NamedPasteboardTest() {
        ::chmod(runtime.path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    // The variable belongs to the process, so it would otherwise point later tests at a folder
    // that is gone.
    ~NamedPasteboardTest() override { ::unsetenv("XDG_RUNTIME_DIR"); }
    testing::TempDir runtime;
};

TEST_F(NamedPasteboardTest, HoldsWhatWasWrittenAndCountsEveryChange) {
    NamedPasteboard writer("com.tarnix.Tarnix.Insert");
    // Counts are compared with this start, not with a fixed number: a clear and a write add one
    // each, so the first pair gives start + 2 and the second start + 4.
    const std::int64_t start = writer.changeCount();
    writer.clearContents();
    EXPECT_TRUE(writer.setString("connect", "com.tarnix.insert.mode"));
    EXPECT_EQ(writer.changeCount(), start + 2);

    // Another opening of the same name, as the other process has it.
    const NamedPasteboard reader("com.tarnix.Tarnix.Insert");
    EXPECT_EQ(reader.stringForType("com.tarnix.insert.mode"), "connect");
    EXPECT_EQ(reader.stringForType("com.tarnix.insert.outcome"), std::nullopt);
    EXPECT_EQ(reader.changeCount(), start + 2);

    // A clear leaves nothing, and a write after it only its own type.
    writer.clearContents();
    EXPECT_EQ(reader.stringForType("com.tarnix.insert.mode"), std::nullopt);
    EXPECT_TRUE(writer.setString("inserted", "com.tarnix.insert.outcome"));
    EXPECT_EQ(reader.types(), std::vector<std::string>{"com.tarnix.insert.outcome"});
    EXPECT_EQ(reader.changeCount(), start + 4);

    // Another name is another pasteboard.
    EXPECT_EQ(NamedPasteboard("other").stringForType("com.tarnix.insert.outcome"), std::nullopt);
}

TEST_F(NamedPasteboardTest, RefusesNamesAndTypesThatLeaveItsFolder) {
    for (const char* name : {"", ".", "..", "../escape", "a/b", ".hidden"}) {
        SCOPED_TRACE(name);
        // A bad name throws from the constructor; a bad type below only makes the write return
        // false and the read find nothing.
        EXPECT_THROW(NamedPasteboard{name}, std::runtime_error);
    }
    NamedPasteboard pasteboard("com.tarnix.Tarnix.Insert");
    const std::int64_t count = pasteboard.changeCount();
    for (const char* type : {"", "..", "../x", "a/b", ".count", ".lock"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(pasteboard.setString("x", type));
        EXPECT_EQ(pasteboard.stringForType(type), std::nullopt);
    }
    EXPECT_EQ(pasteboard.changeCount(), count);
    // The type "../x" would have landed here, one folder above the pasteboard's own.
    EXPECT_FALSE(std::filesystem::exists(runtime / "tarnix-pasteboards" / "x"));
}

TEST_F(NamedPasteboardTest, RefusesARuntimeFolderThatIsNotTheUsers) {
    // A pasteboard is never kept where another user could read or plant
    // it.
    const std::filesystem::path open = runtime / "open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0777);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    // The runtime folder itself may be shared, its pasteboards are not.
    NamedPasteboard pasteboard("com.tarnix.Tarnix.Insert");
    struct stat about {};
    ASSERT_EQ(::stat((open / "tarnix-pasteboards").c_str(), &about), 0);
    // 077 masks the bits of group and others: 0700 leaves 0, while the 0755 set below leaves 055,
    // which makes the next opening throw. So the mode is also checked on a folder that already
    // exists, not just set when it is made.
    EXPECT_EQ(about.st_mode & 077, 0U);
    ::chmod((open / "tarnix-pasteboards").c_str(), 0755);
    EXPECT_THROW(NamedPasteboard("com.tarnix.Tarnix.Insert"), std::runtime_error);
}

TEST_F(NamedPasteboardTest, AReaderNeverSeesHalfAWrite) {
    NamedPasteboard pasteboard("big");
    const std::string small(10, 'a');
    const std::string large(4 << 20, 'b');
    // Written before the fork, so there is a value from the first read on and an absent one can
    // count as torn.
    pasteboard.setString(small, "text");
    const pid_t writer = ::fork();
    if (writer == 0) {
        NamedPasteboard own("big");
        // Even turns write the 4 MiB text and odd ones the 10 letters, so a partial write would
        // equal neither. The child then leaves by _exit, which skips the fixture's destructors;
        // running them would delete the folder the parent is still reading.
        for (int i = 0; i < 20; ++i) own.setString(i % 2 ? small : large, "text");
        ::_exit(0);
    }
    int torn = 0;
    for (int i = 0; i < 200; ++i) {
        const auto read = pasteboard.stringForType("text");
        if (!read || (*read != small && *read != large)) ++torn;
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace tarnix
