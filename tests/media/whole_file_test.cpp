#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include "media/pcm_audio.h"
#include "media/whole_file.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::TempDir;

// Each reader must answer at once for a FIFO; the bound below only guards
// against the hang of an open that waits for a writer and times nothing.
void answersWithoutWaiting(const std::filesystem::path& fifo, const std::function<void()>& read) {
    auto answered = std::async(std::launch::async, read);
    if (answered.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        ADD_FAILURE() << "opening a FIFO hung";
        // A writer coming and going lets the waiting open through.
        while (answered.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
            if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
    }
    answered.get();
}

std::errc refusal(const std::filesystem::path& file) {
    try {
        readWholeFile(file);
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.path1(), file);
        return static_cast<std::errc>(error.code().value());
    }
    ADD_FAILURE() << file << " was read";
    return {};
}

TEST(OpenedFile, ReadersRefuseWhatIsNotARegularFileWithoutWaiting) {
    TempDir dir;
    const auto fifo = dir / "swapped.caf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    answersWithoutWaiting(fifo, [&] {
        EXPECT_EQ(refusal(fifo), std::errc::invalid_argument);
        EXPECT_EQ(refusal(dir / "folder"), std::errc::is_a_directory);
        EXPECT_EQ(refusal(dir / "gone"), std::errc::no_such_file_or_directory);
        EXPECT_THROW(PCMAudio::read(fifo), std::filesystem::filesystem_error);
    });
}

TEST(OpenedFile, ReadsARegularFileAndNamesWhatItOpened) {
    TempDir dir;
    std::ofstream(dir / "a.txt") << "first";
    EXPECT_EQ(readWholeFile(dir / "a.txt"), "first");

    const OpenedFile opened(dir / "a.txt");
    EXPECT_EQ(opened.size(), 5);
    // Swapped for a FIFO after the open, the path still reads the file.
    std::filesystem::rename(dir / "a.txt", dir / "b.txt");
    ASSERT_EQ(mkfifo((dir / "a.txt").c_str(), 0600), 0);
    answersWithoutWaiting(dir / "a.txt", [&] { EXPECT_EQ(readWholeFile(opened.path()), "first"); });
}

} // namespace
} // namespace tarnix
