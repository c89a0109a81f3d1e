/*
 * Packs JPEG pictures into one sequence file and serves single pictures back from it, in colour or
 * gray. A write builds the file in memory, puts it on disk under a partial name and renames it, so
 * a reader does not meet a half-written file at the final path. Reads go through SequenceCache,
 * which hands out a shared SequenceFile. Its table is checked once, at opening, and after that a
 * picture costs positioned reads and a decode, both outside the cache's lock. Audio proxies and
 * stills pass straight to their codecs.
 */
#include "platform/jpeg_sequence_encoder.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/media_error.h"
#include "media/proxy_layout.h"
#include "platform/aac_audio_proxy.h"
#include "platform/still_codec.h"

namespace tarnix {

namespace {

constexpr char magic[4] = {'T', 'X', 'J', 'S'};
constexpr std::uint32_t version = 1;
// Four bytes each of magic, version and picture count. The table starts right behind them.
constexpr std::size_t headerSize = 12;
constexpr std::size_t entrySize = 12;
constexpr std::size_t cacheLimit = 64;

// Lowest byte first, whatever the byte order of the machine: 300 in 4 bytes becomes 2C 01 00 00.
// The size may be at most 8, as a larger one would shift past the value's 64 bits.
void putLittleEndian(std::string& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// Goes from the last byte to the first, so that the highest ends up on top: 2C 01 00 00 gives 1,
// then 1 * 256 + 44 = 300.
std::uint64_t littleEndian(const std::uint8_t* bytes, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// True only when all count bytes were read. Short reads are continued and interrupted ones
// repeated, while the end of the file before the last byte is a failure. pread leaves the
// descriptor's own position alone, which is what lets threads share it.
bool readAt(int descriptor, void* into, std::size_t count, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t read = pread(descriptor, bytes, count, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        bytes += read, count -= static_cast<std::size_t>(read), offset += static_cast<std::uint64_t>(read);
    }
    return true;
}

// What identifies one version of a file on disk.
struct Stamp {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    // Tells apart two writes in place that fall within the same second and leave the same size.
    std::int64_t mtimeNanos = 0;

    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const std::filesystem::path& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) return std::nullopt;
    return Stamp{status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// An open sequence file and its table of pictures; reads are positioned,
// so any number of threads may share one.
class SequenceFile {
public:
    static std::shared_ptr<const SequenceFile> open(const std::filesystem::path& file) {
        // Without waiting: a FIFO in a copy's place would hold the reader.
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return nullptr;
        // From here the object owns the descriptor, so each early return below closes it through
        // the destructor.
        std::shared_ptr<SequenceFile> sequence(new SequenceFile(descriptor));
        struct stat status {};
        std::uint8_t header[headerSize];
        // The order matters: only a regular file is read at all, and the header is looked at only
        // once it was read in full. A file of fewer than 12 bytes fails in readAt, which keeps the
        // unsigned subtraction below from wrapping.
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || !readAt(descriptor, header, headerSize, 0) ||
            std::memcmp(header, magic, 4) != 0 || littleEndian(header + 4, 4) != version)
            return nullptr;
        const auto fileSize = static_cast<std::uint64_t>(status.st_size);
        const std::uint64_t count = littleEndian(header + 8, 4);
        // Checked before the table is allocated, so a damaged count cannot ask for gigabytes. A
        // file of 48 bytes has room for (48 - 12) / 12 = 3 entries at most.
        if (count > (fileSize - headerSize) / entrySize) return nullptr;
        std::vector<std::uint8_t> table(count * entrySize);
        if (!readAt(descriptor, table.data(), table.size(), headerSize)) return nullptr;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t offset = littleEndian(&table[i * entrySize], 8);
            const std::uint64_t size = littleEndian(&table[i * entrySize + 8], 4);
            // Written as a subtraction because offset + size could wrap around. In a file of 1000
            // bytes, offset 900 with size 200 fails, as 200 > 100. One bad entry refuses the whole
            // file, so later reads can rely on the table and need no bounds check of their own.
            if (offset > fileSize || size > fileSize - offset) return nullptr;
            sequence->pictures_.push_back({offset, size});
        }
        return sequence;
    }

    ~SequenceFile() { close(descriptor_); }

    std::int64_t count() const { return static_cast<std::int64_t>(pictures_.size()); }

    std::optional<Picture> picture(std::int64_t index) const {
        const std::optional<std::vector<std::uint8_t>> bytes = encoded(index);
        if (!bytes) return std::nullopt;
        return StillCodec::decodeJPEG(*bytes, std::numeric_limits<std::int64_t>::max());
    }

    std::optional<GrayPicture> grayPicture(std::int64_t index, std::int64_t width) const {
        const std::optional<std::vector<std::uint8_t>> bytes = encoded(index);
        if (!bytes) return std::nullopt;
        return StillCodec::decodeJPEGGray(*bytes, width);
    }

private:
    explicit SequenceFile(int descriptor) : descriptor_(descriptor) {}

    // The index must lie in 0 to count() - 1; frame and grayFrame check it before they get here.
    // Nothing comes back when the file was cut short after it was opened.
    std::optional<std::vector<std::uint8_t>> encoded(std::int64_t index) const {
        const auto [offset, size] = pictures_[static_cast<std::size_t>(index)];
        std::vector<std::uint8_t> bytes(size);
        if (!readAt(descriptor_, bytes.data(), bytes.size(), offset)) return std::nullopt;
        return bytes;
    }

    int descriptor_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pictures_;
};

} // namespace

// Open sequence files by path. The mutex guards the map and the clock, not the files: a caller's
// shared pointer keeps its file open and readable even after the entry is dropped or replaced.
class JpegSequenceEncoder::SequenceCache {
public:
    std::shared_ptr<const SequenceFile> source(const std::filesystem::path& file) {
        // Taken before the file is opened. If the file is replaced in between, the new contents
        // are stored with the old stamp, and the next read sees a mismatch and opens it again. A
        // stamp taken afterwards could match while the contents were old.
        const auto stamp = stampOf(file);
        if (!stamp) return nullptr;
        const std::string key = file.string();
        {
            const std::lock_guard lock(mutex_);
            if (auto entry = entries_.find(key); entry != entries_.end() && entry->second.stamp == *stamp) {
                entry->second.used = ++clock_;
                return entry->second.source;
            }
        }
        // Opening happens outside the lock; a second reader that misses at
        // the same time opens its own copy and the later one is kept.
        auto source = SequenceFile::open(file);
        const std::lock_guard lock(mutex_);
        // A failed open is not remembered, so the next call tries again; an entry of an earlier
        // version goes too.
        if (!source) {
            entries_.erase(key);
            return nullptr;
        }
        entries_[key] = Entry{source, *stamp, ++clock_};
        // The new entry has the highest clock value and so is not the one dropped. With a 65th
        // file, the one with the smallest value goes.
        while (entries_.size() > cacheLimit) {
            auto oldest = entries_.begin();
            for (auto entry = entries_.begin(); entry != entries_.end(); ++entry)
                if (entry->second.used < oldest->second.used) oldest = entry;
            entries_.erase(oldest);
        }
        return source;
    }

    void forget(const std::filesystem::path& file) {
        const std::lock_guard lock(mutex_);
        entries_.erase(file.string());
    }

private:
    struct Entry {
        std::shared_ptr<const SequenceFile> source;
        Stamp stamp;
        // The clock's value at the last use. It counts uses rather than time, so no two entries
        // tie.
        std::uint64_t used = 0;
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t clock_ = 0;
};

JpegSequenceEncoder::JpegSequenceEncoder() : sources_(std::make_shared<SequenceCache>()) {}

JpegSequenceEncoder::~JpegSequenceEncoder() = default;

// Returns the size of the file in place, or 0 without touching the disk when there are no
// pictures. A list in which each picture lacks pixels still writes a file, the bare 12-byte
// header. Encoding comes before any file work, so a failure there leaves nothing behind.
std::int64_t JpegSequenceEncoder::writeSequence(const std::vector<Picture>& pictures, const std::filesystem::path& file,
                                                double quality) const {
    if (pictures.empty()) return 0;
    std::vector<std::vector<std::uint8_t>> encoded;
    for (const Picture& picture : pictures) {
        if (picture.width() < 1 || picture.height() < 1) continue;
        auto bytes = StillCodec::encodeJPEG(picture, quality);
        if (!bytes) throw MediaError::unreadable(file, "frame sequence encode failed");
        encoded.push_back(std::move(*bytes));
    }
    std::string contents(magic, sizeof magic);
    putLittleEndian(contents, version, 4);
    putLittleEndian(contents, encoded.size(), 4);
    // Offsets count from the start of the file. Two pictures of 500 and 700 bytes start at 12 + 2
    // * 12 = 36 and at 536, and the file ends at 1236.
    std::uint64_t offset = headerSize + entrySize * encoded.size();
    for (const auto& bytes : encoded) {
        putLittleEndian(contents, offset, 8);
        putLittleEndian(contents, bytes.size(), 4);
        offset += bytes.size();
    }
    for (const auto& bytes : encoded) contents.append(bytes.begin(), bytes.end());

    std::filesystem::create_directories(file.parent_path());
    const ProxyLayout::Writing writing(file.parent_path());
    const std::filesystem::path partial = ProxyLayout::partialURL(file, sequenceExtension());
    {
        const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0)
            throw std::filesystem::filesystem_error("cannot create", partial,
                                                    std::error_code(errno, std::generic_category()));
        std::size_t written = 0;
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        while (written < contents.size()) {
            const ssize_t count = write(descriptor, contents.data() + written, contents.size() - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                // Saved first, because close and remove may change errno before the exception is
                // built.
                const int failure = errno;
                close(descriptor);
                std::error_code ignored;
                std::filesystem::remove(partial, ignored);
                throw std::filesystem::filesystem_error("cannot write", partial,
                                                        std::error_code(failure, std::generic_category()));
            }
            written += static_cast<std::size_t>(count);
        }
        close(descriptor);
    }
    std::error_code moveError;
    std::filesystem::rename(partial, file, moveError);
    if (moveError) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        // Another writer that put the same span in place first wins.
        if (!std::filesystem::exists(file, ignored))
            throw std::filesystem::filesystem_error("cannot move", partial, file, moveError);
    }
    // After the rename, since a reader coming in between could cache the old file again. Readers
    // that still hold the old file finish on its bytes.
    sources_->forget(file);
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    return sizeError ? 0 : static_cast<std::int64_t>(size);
}

std::optional<std::int64_t> JpegSequenceEncoder::frameCount(const std::filesystem::path& file) const {
    const auto source = sources_->source(file);
    if (!source) return std::nullopt;
    return source->count();
}

std::optional<Picture> JpegSequenceEncoder::frame(std::int64_t index, const std::filesystem::path& file) const {
    if (index < 0) return std::nullopt;
    // The bounds check and the read use the same open file, so the index stays valid even if the
    // path gets a shorter sequence meanwhile.
    const auto source = sources_->source(file);
    if (!source || index >= source->count()) return std::nullopt;
    return source->picture(index);
}

std::optional<GrayPicture> JpegSequenceEncoder::grayFrame(std::int64_t index, const std::filesystem::path& file,
                                                          std::int64_t width) const {
    if (index < 0) return std::nullopt;
    const auto source = sources_->source(file);
    if (!source || index >= source->count()) return std::nullopt;
    return source->grayPicture(index, width);
}

bool JpegSequenceEncoder::writeAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination,
                                          std::stop_token stop) const {
    return writeAACAudioProxy(media, destination, stop);
}

// The quality counts for JPEG only; PNG ignores it.
std::optional<std::vector<std::uint8_t>> JpegSequenceEncoder::encodeStill(const Picture& picture, StillFormat format,
                                                                          double quality) const {
    return format == StillFormat::png ? StillCodec::encodePNG(picture) : StillCodec::encodeJPEG(picture, quality);
}

} // namespace tarnix
