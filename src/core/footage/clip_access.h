#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "domain/base/bytes.h"
#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/footage/clip.h"

namespace tarnix {

class StudioStore;
struct ReadEnds;

// What reads a file's bytes, as its note names it: each counts the ends of
// the process it meets on its own.
enum class Reader { probe, dates, pictures, fingerprints, stills, proxy, sound, faces, speakers, sync };
std::string_view toText(Reader reader);
std::optional<Reader> readerFromText(std::string_view text);

// What a reader was stopped with, and what a clip failed for, when reading
// that file ended the process too often.
std::string stoppedWhileReading(std::string_view filename);

// Ends the process met while a file was read that leave it unread by that
// reader until the user asks: after a crash record, and without one (so
// that five kills from outside while a good file reads never spend it); a
// mix of both spends it at the same weight.
inline constexpr std::int64_t crashesToSpend = 3;
inline constexpr std::int64_t quietEndsToSpend = 6;
bool spent(const ReadEnds& ends);

// A read refused because reading that file ended the process too often.
class ReadSpent : public std::runtime_error {
public:
    explicit ReadSpent(std::string_view filename) : std::runtime_error(stoppedWhileReading(filename)) {}
};

// A read refused because it would have to wait for a file read alone, to
// the date sampling, which answers on the studio thread at once.
class ReadWaits : public std::runtime_error {
public:
    ReadWaits() : std::runtime_error("another file is read alone") {}
};

// The one place the core turns a clip row into a file it may read, and makes
// the bookmarks it stores. There is no sandbox here: no bookmark is ever
// made, clips open by their stored path, and a bookmark already stored (by
// a studio that came from a sandboxed computer) is kept but not used. One
// per studio service, shared with the indexer's threads.
//
// Every read of a file's bytes goes through read(), which notes it in the
// studio under the file's path for as long as the handle lives, and on the
// reading thread for its crash handler: a process that ends in the middle
// of a read leaves the note, and the next launch counts the end against
// the file. A file that ended the process too often is not read again by
// that reader (ReadSpent); one suspected of it reads alone, the others
// waiting for it and it for them.
class ClipAccess {
public:
    // Notes nothing: for indexers and tools without a studio.
    ClipAccess() = default;
    explicit ClipAccess(std::shared_ptr<StudioStore> store);
    ~ClipAccess();

    // An opened clip file. `scoped` says access was started on `url` and
    // must be ended with stop(); without a sandbox it never is. Opened by
    // read(), it holds the read's note until it goes: ended on the thread
    // that opened it.
    class Scoped {
    public:
        Scoped(std::filesystem::path url, bool scoped);
        Scoped(Scoped&& other) noexcept;
        Scoped& operator=(Scoped&& other) noexcept;
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;
        ~Scoped();

        std::filesystem::path url;
        bool scoped = false;

        void stop() const {}

        // For a handle kept after this thread is done with the file (the
        // viewer's, handed to the windows): the note stays in the studio,
        // but this thread is no longer told as reading it, and reads that
        // must be alone no longer wait for it. Whoever reads the file on
        // another thread tells it there (beginReadingNow).
        void leaveThread();

    private:
        friend class ClipAccess;
        struct Note;
        std::unique_ptr<Note> note_;
    };

    // The process's name on its notes, as claims name it.
    const std::string& holder() const { return holder_; }

    // Nothing: bookmarks exist only inside a sandbox.
    static std::optional<Bytes> makeBookmark(const std::filesystem::path& file);

    // The clip's stored path; whether a file is there is the caller's test.
    Scoped open(const Clip& clip) const;

    // The clip's file (a file that is no clip yet by its path) opened for
    // the reader to read its bytes, noted while the handle lives. A suspect
    // waits here until the process reads nothing else, and others wait for
    // it (the date sampling waits for nothing: ReadWaits). Throws ReadSpent
    // for a file the reader is not to read again; a note the studio
    // refuses is dropped, the read goes on.
    Scoped read(const Clip& clip, Reader reader) const;
    Scoped read(const std::filesystem::path& file, Reader reader) const;

    // Whether a failure reading the clip only means its file is out of reach
    // now (gone, unplugged, unreadable); the indexer leaves such a clip for
    // later instead of marking it failed. Never throws: whatever goes wrong
    // while looking counts as out of reach.
    bool clipIsUnreachable(const Clip& clip, std::exception_ptr error) const;

    // A stored path (and bookmark) that must exist on disk, as followed
    // folders open theirs; nothing when nothing is there.
    static std::optional<Scoped> scopedURL(const std::filesystem::path& path, const std::optional<Bytes>& bookmark);

    // Logs a clip's access problem, once per clip for the life of the
    // access.
    void report(const Clip& clip, std::string_view message);

private:
    Scoped noted(const std::filesystem::path& file, std::optional<ClipID> clip, Reader reader) const;
    // Waits for the read's turn, or throws ReadWaits where it may not;
    // answers whether it reads alone.
    bool takeTurn(bool alone, bool mayWait) const;
    void endTurn(std::thread::id thread, bool alone) const;

    std::mutex mutex_;
    std::unordered_set<ClipID> reported_;
    const Logger log_{"access"};

    std::shared_ptr<StudioStore> store_;
    std::string holder_;
    // The reads under way in this process, by thread, and the one that
    // reads alone: the turns suspects take.
    mutable std::mutex turns_;
    mutable std::condition_variable turnTaken_;
    mutable std::unordered_map<std::thread::id, int> reading_;
    mutable std::optional<std::thread::id> alone_;
    mutable int aloneDepth_ = 0;
    mutable int aloneWaiting_ = 0;
};

} // namespace tarnix
