/*
 * Checks how a path given by a caller is judged before a command uses it: refused with one plain
 * sentence, or answered in resolved form. The first case runs a table of bad paths through a
 * helper that turns either outcome into text; the second compares resolved paths for each kind of
 * use. Both work on real links, files and folders, because the verdict depends on what is on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "core/studio/caller_path.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

using testing::writeFile;

// Turns both outcomes into a string, so a path wrongly accepted shows up in the failure message.
// Just Error is caught; an exception of another type escapes and fails the case.
std::string refusal(const fs::path& given, PathUse use, std::string_view writtenInside = {}) {
    try {
        const fs::path taken = callerPath(given, use, writtenInside);
        return "taken as " + taken.string();
    } catch (const Error& error) {
        return error.what();
    }
}

// Hostile paths of every kind get one sentence saying what is wrong, never
// the system's own text.
TEST(CallerPath, RefusesHostilePathsWithASentence) {
    testing::TempDir dir;
    const fs::path file = writeFile(dir / "clip.mov");
    const fs::path fifo = dir / "fifo.mov";
    // A FIFO exists but is neither a file nor a folder, and opening one to read would block until
    // a writer came.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link itself lies in an ordinary folder, so it can be refused just by looking at where it
    // leads.
    fs::create_symlink("/dev/zero", dir / "zero.mov");
    // A link may be made before its target exists, which lets the two point at each other.
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    fs::create_directories(dir / "Card");

    const std::string media = "That file or folder can't be used: ";
    const std::string folder = "That folder can't be used: ";
    struct Case {
        fs::path given;
        PathUse use;
        std::string sentence;
    };
    // The NUL is added as a string of its own, since a literal would end there; a C call would see
    // just the existing Card folder. The 256 letters are one more than the usual limit of 255 for
    // a name. In the last row, folding ".." away as text would hide that "gone" doesn't exist.
    const Case cases[] = {
        {"", PathUse::media, media + "no path was given."},
        {"Card/clip.mov", PathUse::media, media + "its path isn't absolute."},
        {"./Backups", PathUse::folderToWrite, folder + "its path isn't absolute."},
        {"file:///etc/passwd", PathUse::folderToWrite, folder + "give its path, not a URL."},
        {"smb://server/share", PathUse::folderToRead, folder + "give its path, not a URL."},
        {(dir / "Card").string() + std::string(1, '\0') + "/../../../etc", PathUse::media,
         media + "its path holds a NUL character."},
        {"/proc/self/mem", PathUse::media, media + "it is one of the system's own files."},
        {"/proc/self", PathUse::folderToRead, folder + "it is one of the system's own files."},
        {"/dev/shm/Backups", PathUse::folderToWrite, folder + "it is one of the system's own files."},
        {dir / "zero.mov", PathUse::media, media + "it is one of the system's own files."},
        {fifo, PathUse::media, media + "it is neither a regular file nor a folder."},
        {fifo, PathUse::folderToRead, folder + "it isn't a folder."},
        {file, PathUse::folderToWrite, folder + "it isn't a folder."},
        {file / "Backups", PathUse::folderToWrite, folder + "its path runs through a file."},
        {dir / "loop-a", PathUse::media, media + "its path runs through a loop of links."},
        {dir / "loop-a" / "x", PathUse::folderToWrite, folder + "its path runs through a loop of links."},
        {dir / std::string(256, 'a'), PathUse::folderToRead, folder + "its path is too long."},
        {dir / std::string(4096, 'a').replace(100, 1, "/").replace(200, 1, "/"), PathUse::media,
         media + "its path is too long."},
        {dir / "gone" / ".." / ".." / "etc", PathUse::folderToRead, folder + "part of its path doesn't exist."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.given, c.use), c.sentence) << c.given;

    // What the command writes inside must fit as well.
    EXPECT_EQ(refusal(dir / "Card", PathUse::folderToWrite, std::string(256, 'n')),
              folder + "the name written into it would be too long.");
    EXPECT_EQ(refusal(dir / "Card", PathUse::folderToWrite, "Studio 2026-07-24 14.12.sqlite.partial"),
              "taken as " + (dir / "Card").string());
}

// The path used is the one checked: links, "." and ".." resolved, and a
// missing target kept for the command's own rule.
TEST(CallerPath, AnswersThePathResolved) {
    testing::TempDir dir;
    // The temporary folder may itself be reached through a link, so the answers are built on its
    // canonical path.
    const fs::path real = fs::canonical(dir.path());
    const fs::path file = writeFile(dir / "Card" / "A001.mov");
    fs::create_symlink(dir / "Card", dir / "Linked");
    struct Case {
        fs::path given;
        PathUse use;
        fs::path answer;
    };
    // Links are followed as far as the path exists, and the missing rest is appended:
    // Linked/New/./Backups becomes Card/New/Backups.
    const Case cases[] = {
        {dir / "Linked" / "A001.mov", PathUse::media, real / "Card" / "A001.mov"},
        {dir / "Card" / "." / ".." / "Card", PathUse::folderToRead, real / "Card"},
        {dir / "Linked" / "Gone" / "Deeper", PathUse::folderToRead, real / "Card" / "Gone" / "Deeper"},
        {dir / "Linked" / "New" / "." / "Backups", PathUse::folderToWrite, real / "Card" / "New" / "Backups"},
        {dir / "Card" / "gone.mov", PathUse::media, real / "Card" / "gone.mov"},
    };
    for (const Case& c : cases) EXPECT_EQ(callerPath(c.given, c.use), c.answer) << c.given;
    // A folder to write into may be missing, and making it is left to the command.
    EXPECT_FALSE(fs::exists(dir / "Card" / "New")) << "checking makes nothing";
}

} // namespace
} // namespace tarnix
