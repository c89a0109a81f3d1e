#include "domain/base/reading_now.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnix {

namespace {

// Zero-initialised and trivially destroyed, so that a handler reading it
// runs no constructor and finds no guard.
struct Buffer {
    char reader[32];
    char path[4096];
};
thread_local Buffer buffer;

// The reads under way on the thread, in the order they began.
thread_local std::vector<std::pair<std::uint64_t, ReadingNow>> reads;
thread_local std::uint64_t lastMark = 0;

void copyInto(char* into, std::size_t size, std::string_view text) {
    const std::size_t length = std::min(text.size(), size - 1);
    // Emptied first: a handler running meanwhile reads nothing rather than
    // half of two names.
    into[0] = '\0';
    std::memcpy(into + 1, text.data() + std::min<std::size_t>(1, length), length > 0 ? length - 1 : 0);
    into[length] = '\0';
    if (length > 0) into[0] = text[0];
}

void showLatest() {
    const ReadingNow none;
    const ReadingNow& latest = reads.empty() ? none : reads.back().second;
    buffer.path[0] = '\0';
    copyInto(buffer.reader, sizeof buffer.reader, latest.reader);
    copyInto(buffer.path, sizeof buffer.path, latest.path);
}

} // namespace

std::uint64_t beginReadingNow(ReadingNow read) {
    reads.emplace_back(++lastMark, std::move(read));
    showLatest();
    return lastMark;
}

void endReadingNow(std::uint64_t mark) {
    std::erase_if(reads, [mark](const auto& read) { return read.first == mark; });
    showLatest();
}

ReadingNow currentReadingNow() { return reads.empty() ? ReadingNow{} : reads.back().second; }

const char* readerNow() { return buffer.reader; }

const char* readingNow() { return buffer.path; }

} // namespace tarnix
