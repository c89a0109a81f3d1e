/*
 * Checks that readPlainFile returns either the text of a file or the reason for refusing it. The
 * test builds one file of each kind in a temporary folder and reads them all with the same bound
 * of 16 bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "domain/base/plain_file.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// The bound holds to the byte, and what is not a plain file of the user's
// own, closed to others, is refused with a reason, never read; a missing
// file is no refusal.
TEST(PlainFile, ReadsOnlyARegularFileWithinItsBound) {
    const testing::TempDir folder;
    const auto write = [&](const char* name, std::size_t bytes, mode_t mode = 0600) {
        // The unnamed stream closes at the end of this statement, so the bytes are written before
        // the file is read.
        std::ofstream(folder / name) << std::string(bytes, 'x');
        // Sets the mode explicitly, because the process's umask can remove bits when a file is
        // created.
        std::filesystem::permissions(folder / name, std::filesystem::perms(mode));
        return folder / name;
    };
    const auto exact = write("exact", 16);
    const auto over = write("over", 17);
    // The target is itself acceptable, so the refusal can come only from the link.
    std::filesystem::create_symlink(exact, folder / "link");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    struct Case {
        std::filesystem::path file;
        std::optional<std::string> text;
        std::string refusal;
    };
    // Mode 0666 is both readable and writable by others, and the write is what gets reported.
    // Execute bits alone, as in 0711, do not matter.
    const Case cases[] = {
        {exact, std::string(16, 'x'), ""},
        {over, std::nullopt, "is larger than 16 bytes"},
        {write("readable by all", 16, 0644), std::nullopt, "can be read by other users"},
        {write("readable by the group", 16, 0640), std::nullopt, "can be read by other users"},
        {write("writable by the group", 16, 0620), std::nullopt, "can be changed by other users"},
        {write("writable by all", 16, 0666), std::nullopt, "can be changed by other users"},
        {write("runnable by all", 16, 0711), std::string(16, 'x'), ""},
        {folder / "link", std::nullopt, "is a symbolic link"},
        {folder / "pipe", std::nullopt, "is not a regular file"},
        {folder / "folder", std::nullopt, "is not a regular file"},
        {folder / "missing", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const PlainFileText read = readPlainFile(c.file, 16, /*ownOnly=*/true);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.refusal, c.refusal);
    }
}

} // namespace
} // namespace tarnix
