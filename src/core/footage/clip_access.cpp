#include "core/footage/clip_access.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/studio/user_message.h"
#include "domain/base/closed_set.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/random_uuid.h"
#include "domain/base/reading_now.h"
#include "domain/base/text.h"
#include "store/read_notes.h"

namespace tarnix {

namespace {

// Whether the file is gone, refused or failing to read. What stands there
// and is no regular file (a folder, a FIFO, a device) is in reach but never
// footage: its clip fails for good instead of waiting for a file that will
// never come. Opened without blocking, so that a FIFO swapped in after the
// look cannot hold the indexer.
bool outOfReach(const std::filesystem::path& file) {
    struct stat found {};
    if (::stat(file.c_str(), &found) != 0) return true;
    if (!S_ISREG(found.st_mode)) return false;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return true;
    bool unreadable = ::fstat(descriptor, &found) != 0;
    if (!unreadable && S_ISREG(found.st_mode) && found.st_size > 0) {
        char byte = 0;
        ssize_t count = 0;
        do count = ::read(descriptor, &byte, 1);
        while (count < 0 && errno == EINTR);
        unreadable = count != 1;
    }
    ::close(descriptor);
    return unreadable;
}

} // namespace

std::string_view toText(Reader reader) {
    switch (reader) {
    case Reader::probe:
        return "probe";
    case Reader::dates:
        return "dates";
    case Reader::pictures:
        return "pictures";
    case Reader::fingerprints:
        return "fingerprints";
    case Reader::stills:
        return "stills";
    case Reader::proxy:
        return "proxy";
    case Reader::sound:
        return "sound";
    case Reader::faces:
        return "faces";
    case Reader::speakers:
        return "speakers";
    case Reader::sync:
        return "sync";
    }
    return "probe";
}

std::optional<Reader> readerFromText(std::string_view text) {
    static constexpr std::array readers{Reader::probe,    Reader::dates, Reader::pictures, Reader::fingerprints,
                                        Reader::stills,   Reader::proxy, Reader::sound,    Reader::faces,
                                        Reader::speakers, Reader::sync};
    return caseFromText(readers, text);
}

std::string stoppedWhileReading(std::string_view filename) {
    return "Tarnix stopped while reading " + std::string(filename) + ".";
}

bool spent(const ReadEnds& ends) {
    // A crash told weighs as much as two ends without a record, so that a
    // file whose reads end the process both ways runs out too.
    return ends.crashes * (quietEndsToSpend / crashesToSpend) + ends.quiet >= quietEndsToSpend;
}

// What a handle of read() holds: its note in the studio and on the thread.
struct ClipAccess::Scoped::Note {
    const ClipAccess* access = nullptr;
    std::optional<std::int64_t> id;
    // The file and reader, when the ends they met before go once it is read
    // to its end.
    std::optional<ReadNote> forget;
    std::thread::id thread;
    bool alone = false;
    std::uint64_t mark = 0;
    bool left = false;
};

ClipAccess::Scoped::Scoped(std::filesystem::path url, bool scoped) : url(std::move(url)), scoped(scoped) {}

ClipAccess::Scoped::Scoped(Scoped&& other) noexcept
    : url(std::move(other.url)), scoped(other.scoped), note_(std::move(other.note_)) {}

ClipAccess::Scoped& ClipAccess::Scoped::operator=(Scoped&& other) noexcept {
    if (this == &other) return *this;
    Scoped ending(std::move(*this));
    url = std::move(other.url);
    scoped = other.scoped;
    note_ = std::move(other.note_);
    return *this;
}

ClipAccess::Scoped::~Scoped() {
    if (!note_) return;
    const ClipAccess& access = *note_->access;
    if (note_->id) dropFailure("end a read's note", [&] { endRead(*access.store_, *note_->id, note_->forget); });
    if (note_->left) return;
    if (note_->thread == std::this_thread::get_id()) endReadingNow(note_->mark);
    access.endTurn(note_->thread, note_->alone);
}

void ClipAccess::Scoped::leaveThread() {
    if (!note_ || note_->left) return;
    note_->left = true;
    if (note_->thread == std::this_thread::get_id()) endReadingNow(note_->mark);
    note_->access->endTurn(note_->thread, note_->alone);
}

ClipAccess::ClipAccess(std::shared_ptr<StudioStore> store)
    : store_(std::move(store)), holder_(randomUUID(LetterCase::upper)) {}

ClipAccess::~ClipAccess() = default;

ClipAccess::Scoped ClipAccess::read(const Clip& clip, Reader reader) const {
    return noted(open(clip).url, clip.id, reader);
}

ClipAccess::Scoped ClipAccess::read(const std::filesystem::path& file, Reader reader) const {
    return noted(file, std::nullopt, reader);
}

ClipAccess::Scoped ClipAccess::noted(const std::filesystem::path& file, std::optional<ClipID> clip,
                                     Reader reader) const {
    Scoped opened(file, false);
    const std::string path = file.string();
    const std::string name(toText(reader));
    // Without a studio the read is told only on its thread.
    std::vector<ReadEnds> ends;
    if (store_) dropFailure("read a file's ends", [&] { ends = readEndsOf(*store_, path); });
    bool alone = false, met = false;
    for (const ReadEnds& end : ends) {
        // The date sampling's probe ended the process on it: so would the
        // clip's own reads.
        const bool own = end.reader == name;
        if ((own || (end.reader == "dates" && reader != Reader::sync)) && spent(end))
            throw ReadSpent(file.filename().string());
        if (own) {
            met = true;
            alone = end.alone;
        }
    }
    auto note = std::make_unique<Scoped::Note>();
    note->access = this;
    note->thread = std::this_thread::get_id();
    note->alone = takeTurn(alone, reader != Reader::dates);
    ReadNote written{path, name, clip, static_cast<std::int32_t>(::getpid()), Date::now()};
    if (store_) dropFailure("note a read", [&] { note->id = noteRead(*store_, written, holder_); });
    if (met) note->forget = std::move(written);
    note->mark = beginReadingNow(ReadingNow{name, path});
    opened.note_ = std::move(note);
    return opened;
}

bool ClipAccess::takeTurn(bool alone, bool mayWait) const {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(turns_);
    int& mine = reading_[me];
    const auto othersRead = [&] {
        for (const auto& [thread, count] : reading_)
            if (thread != me && count > 0) return true;
        return false;
    };
    const auto anotherAlone = [&] { return alone_ && *alone_ != me; };
    // A thread that reads already goes on beside a suspect waiting: it may
    // be what the suspect waits for. So does a second suspect of a thread
    // that reads, which would otherwise wait for the first for ever.
    const bool taken = alone && !(mine > 0 && (aloneWaiting_ > 0 || anotherAlone()));
    const auto turnCome = [&] { return !anotherAlone() && (taken ? !othersRead() : mine > 0 || aloneWaiting_ == 0); };
    if (!turnCome() && !mayWait) {
        if (mine == 0) reading_.erase(me);
        throw ReadWaits();
    }
    if (taken) ++aloneWaiting_;
    turnTaken_.wait(lock, turnCome);
    if (taken) {
        --aloneWaiting_;
        alone_ = me;
        ++aloneDepth_;
    }
    ++mine;
    return taken;
}

void ClipAccess::endTurn(std::thread::id thread, bool alone) const {
    {
        std::lock_guard lock(turns_);
        if (--reading_[thread] <= 0) reading_.erase(thread);
        if (alone && alone_ == thread && --aloneDepth_ == 0) alone_.reset();
    }
    turnTaken_.notify_all();
}

std::optional<Bytes> ClipAccess::makeBookmark(const std::filesystem::path&) { return std::nullopt; }

ClipAccess::Scoped ClipAccess::open(const Clip& clip) const { return Scoped{clip.path, false}; }

bool ClipAccess::clipIsUnreachable(const Clip& clip, std::exception_ptr error) const {
    if (isMissingFileError(error)) return true;
    try {
        const Scoped opened = open(clip);
        const bool unreadable = outOfReach(opened.url);
        opened.stop();
        return unreadable;
    } catch (...) {
        return true;
    }
}

std::optional<ClipAccess::Scoped> ClipAccess::scopedURL(const std::filesystem::path& path,
                                                        const std::optional<Bytes>&) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    return Scoped{path, false};
}

void ClipAccess::report(const Clip& clip, std::string_view message) {
    {
        std::lock_guard lock(mutex_);
        if (!reported_.insert(clip.id).second) return;
    }
    log_.error(format("clip %lld %s: %.*s", static_cast<long long>(clip.id.raw), clip.filename.c_str(),
                      static_cast<int>(message.size()), message.data()));
}

} // namespace tarnix
