#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tarnix {

// The file the calling thread reads now and what reads it, kept for a
// crash handler in a fixed buffer of the thread's own, readable inside a
// signal handler (no allocation, no lock) and cut to the buffer's size.
struct ReadingNow {
    std::string reader;
    std::string path;

    bool operator==(const ReadingNow&) const = default;
};

// Notes that the calling thread reads the file; answers the mark that
// ends it. Reads on one thread nest in any order: the buffer tells the
// latest that has not ended.
std::uint64_t beginReadingNow(ReadingNow read);
// Ends the read of that mark on the calling thread.
void endReadingNow(std::uint64_t mark);

// A read told on the calling thread for as long as this lives.
class ReadingMark {
public:
    explicit ReadingMark(ReadingNow read) : mark_(beginReadingNow(std::move(read))) {}
    ~ReadingMark() { endReadingNow(mark_); }
    ReadingMark(const ReadingMark&) = delete;
    ReadingMark& operator=(const ReadingMark&) = delete;

private:
    std::uint64_t mark_;
};

// The calling thread's latest read, empty texts when it reads nothing.
ReadingNow currentReadingNow();

// The calling thread's reader and file as the buffer holds them, "" when
// it reads nothing. Async-signal-safe.
const char* readerNow();
const char* readingNow();

} // namespace tarnix
