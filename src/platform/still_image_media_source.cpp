/*
 * Presents still image files as a media source: probing gives size, camera and date, and frames
 * and pictures give the decoded image. Everything starts from one opening of the file, and the
 * lower-cased extension then decides which library reads it. HEIF goes to libheif, JPEG and PNG to
 * StillCodec, TIFF, WebP and BMP to FFmpeg, and any other extension is treated as a camera raw
 * file whose embedded preview is used. Exiv2 supplies the metadata, including the orientation that
 * is applied after decoding, except for HEIF, which arrives upright. Files that cannot be read or
 * decoded end in MediaError::unreadable.
 */
#include "platform/still_image_media_source.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

// libexiv2 0.27 still names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <libheif/heif.h>

#include "domain/base/text.h"
#include "media/media_error.h"
#include "media/whole_file.h"
#include "platform/ffmpeg_input.h"
#include "platform/still_codec.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace tarnix {

namespace {

bool isHEIF(const std::string& extension) { return extension == "heic" || extension == "heif"; }

// The still opened once, without waiting, and read from then on through a
// path naming what was opened: the decoders open paths themselves, and a
// FIFO swapped in for the file after the open must not hold them (a missing
// file reads as any unreadable file).
struct OpenedStill {
    // The path as given, kept for the extension and for error messages, neither of which could be
    // taken from path().
    std::filesystem::path file;
    std::unique_ptr<OpenedFile> opened;

    // The file is opened inside the body, not in the initialiser list, so that the filesystem
    // error can be caught and turned into a MediaError.
    explicit OpenedStill(const std::filesystem::path& given) : file(given) {
        try {
            opened = std::make_unique<OpenedFile>(given);
        } catch (const std::filesystem::filesystem_error& error) {
            throw MediaError::unreadable(
                given, error.code() == std::errc::no_such_file_or_directory ? "not an image" : "not a regular file");
        }
    }

    // Names the file only while this object is alive, so it must outlive every reader that was
    // given the path.
    std::filesystem::path path() const { return opened->path(); }
};

// Meant to run after the size is known and before pixels are allocated. At the present limit the
// message reads "larger than 100 megapixels".
void refuseHuge(const std::filesystem::path& file, std::int64_t width, std::int64_t height) {
    if (!StillCodec::withinPixelLimit(width, height))
        throw MediaError::unreadable(file, "larger than " + std::to_string(StillCodec::maxPixels / 1'000'000) +
                                               " megapixels");
}

// FFmpeg's single-picture demuxers, which read the one file only.
const char* imageDemuxer(const std::string& extension) {
    if (extension == "tif" || extension == "tiff") return "tiff_pipe";
    if (extension == "webp") return "webp_pipe";
    if (extension == "bmp") return "bmp_pipe";
    // Null tells stillPicture that FFmpeg is not the reader for this extension.
    return nullptr;
}

// Once constructed, the handle refers to the file's primary image, so users need no null check; a
// file without one throws.
struct HeifContext {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;

    explicit HeifContext(const OpenedStill& still) {
        if (heif_context_read_from_file(context, still.path().c_str(), nullptr).code != heif_error_Ok ||
            heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
            throw MediaError::unreadable(still.file, "not an image");
    }
    ~HeifContext() {
        if (handle) heif_image_handle_release(handle);
        heif_context_free(context);
    }
    // A copy would release the same handle and context a second time.
    HeifContext(const HeifContext&) = delete;
    HeifContext& operator=(const HeifContext&) = delete;
};

// What a still's EXIF tells.
struct StillFacts {
    // For HEIF the displayed size; for everything else the size as stored, before the orientation
    // is applied.
    std::int64_t width = 0;
    std::int64_t height = 0;
    int orientation = 1;
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::string> original; // DateTimeOriginal
    std::optional<std::string> modified; // DateTime
};

// A missing tag gives nothing, while a tag that is present but empty gives an empty string;
// cameraModelName and exifDate deal with the latter.
std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key) {
    const auto entry = exif.findKey(Exiv2::ExifKey(key));
    if (entry == exif.end()) return std::nullopt;
    return entry->toString();
}

void readExif(const Exiv2::ExifData& exif, StillFacts& facts) {
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // A tag can be present without holding a value, so the count is checked before the first one
    // is converted. Without a value the orientation stays 1, upright.
    if (orientation != exif.end() && orientation->count() > 0)
        facts.orientation = static_cast<int>(orientation->toLong());
    facts.make = exifText(exif, "Exif.Image.Make");
    facts.model = exifText(exif, "Exif.Image.Model");
    facts.original = exifText(exif, "Exif.Photo.DateTimeOriginal");
    facts.modified = exifText(exif, "Exif.Image.DateTime");
}

// The log level is global to Exiv2, so it is set once per process, and call_once keeps threads
// that open stills at the same time from racing on it. Exiv2 would otherwise print its warnings
// about odd metadata to stderr.
void muteExiv2() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Turns both ways of failing, a null image and an exception, into null, so callers have one thing
// to check.
std::unique_ptr<Exiv2::Image> openExiv2(const std::filesystem::path& file) {
    muteExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        if (!image.get()) return nullptr;
        // Opening only recognises the format; size and EXIF data are filled in here.
        image->readMetadata();
        // Exiv2's own smart pointer differs between its releases, but release() exists on each, so
        // the rest of the code sees a plain unique_ptr.
        return std::unique_ptr<Exiv2::Image>(image.release());
    } catch (const Exiv2::AnyError&) {
        return nullptr;
    }
}

StillFacts readFacts(const OpenedStill& still) {
    StillFacts facts;
    if (isHEIF(lowercasedExtension(still.file))) {
        // libheif turns the picture upright itself, so its size is the
        // displayed one and the EXIF orientation no longer applies.
        const HeifContext heif(still);
        facts.width = heif_image_handle_get_width(heif.handle);
        facts.height = heif_image_handle_get_height(heif.handle);
        heif_item_id id = 0;
        // Asks for one block at most, so the result is 1 even when the file holds several, and the
        // first is used.
        if (heif_image_handle_get_list_of_metadata_block_IDs(heif.handle, "Exif", &id, 1) == 1) {
            std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(heif.handle, id));
            // The first four bytes are an offset, so a block of four bytes or fewer holds no EXIF
            // data.
            if (block.size() > 4 &&
                heif_image_handle_get_metadata(heif.handle, id, block.data()).code == heif_error_Ok) {
                // The offset is big-endian and counts from the byte after itself: 00 00 00 06
                // gives 4 + 6 = 10, which skips a six-byte "Exif" marker and lands on the TIFF
                // header.
                const std::size_t start =
                    4 + ((std::size_t{block[0]} << 24) | (block[1] << 16) | (block[2] << 8) | block[3]);
                Exiv2::ExifData exif;
                try {
                    if (start < block.size())
                        Exiv2::ExifParser::decode(exif, block.data() + start,
                                                  static_cast<std::uint32_t>(block.size() - start));
                    readExif(exif, facts);
                } catch (const Exiv2::AnyError&) {}
            }
        }
        // Has to come after readExif, which may just have stored the file's own value. A 6 left
        // here would make probe exchange sides that are already the displayed ones.
        facts.orientation = 1;
        return facts;
    }
    const auto image = openExiv2(still.path());
    if (!image) throw MediaError::unreadable(still.file, "not an image");
    facts.width = image->pixelWidth();
    facts.height = image->pixelHeight();
    readExif(image->exifData(), facts);
    return facts;
}

// The largest JPEG preview a camera raw file carries.
std::optional<Picture> rawPreview(const std::filesystem::path& file, std::int64_t maxSize) {
    const auto image = openExiv2(file);
    if (!image) return std::nullopt;
    try {
        Exiv2::PreviewManager previews(*image);
        const auto list = previews.getPreviewProperties();
        // Exiv2 lists previews from smallest to largest, so walking backwards meets the largest
        // first. Other types are passed over, and the first JPEG settles the result: if it does
        // not decode, no smaller one is tried.
        for (auto properties = list.rbegin(); properties != list.rend(); ++properties) {
            if (properties->mimeType_ != "image/jpeg") continue;
            const Exiv2::PreviewImage preview = previews.getPreviewImage(*properties);
            return StillCodec::decodeJPEG(std::span(preview.pData(), preview.size()), maxSize);
        }
    } catch (const Exiv2::AnyError&) {}
    return std::nullopt;
}

std::optional<Picture> decodeHEIF(const OpenedStill& still) {
    const HeifContext heif(still);
    // The declared size is checked before heif_decode_image, which allocates the whole picture.
    refuseHuge(still.file, heif_image_handle_get_width(heif.handle), heif_image_handle_get_height(heif.handle));
    heif_image* image = nullptr;
    if (heif_decode_image(heif.handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return std::nullopt;
    // Owns the decoded image from here on, so the early return below releases it as well.
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> owned(image, heif_image_release);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (!plane || width < 1 || height < 1) return std::nullopt;
    // Sized from the decoded image rather than the handle, so that it matches the plane being
    // copied.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // Rows are copied one by one because the plane's stride may be longer than width × 4; a single
    // copy would carry the padding into the picture.
    for (int y = 0; y < height; ++y)
        std::copy_n(plane + static_cast<std::ptrdiff_t>(y) * stride, width * 4,
                    &rgba[static_cast<std::size_t>(y) * width * 4]);
    return Picture(width, height, std::move(rgba));
}

std::optional<Picture> decodeWithFFmpeg(const std::filesystem::path& file, const char* demuxer, std::int64_t maxSize) {
    const FFmpegInput input(file, demuxer);
    const int stream = input.firstStream(AVMEDIA_TYPE_VIDEO);
    if (stream < 0) return std::nullopt;
    // The header the size was checked by is not the one the decoder reads
    // (nor has every format one the metadata reader knows): the decoder
    // checks the size it is about to decode.
    FFmpegVideoDecoder decoder(input, stream, 1, StillCodec::maxPixels);
    std::optional<Picture> picture;
    // Keeps the frame already converted to a picture, reduced with maxSize in mind; setting it is
    // what ends the read loop.
    const auto take = [&](AVFrame& frame) {
        picture = decoder.picture(frame, maxSize);
        return false;
    };
    const FFmpegPacket packet;
    // Packets of other streams are skipped but still unreferenced, since every packet
    // av_read_frame returns holds a reference to its data.
    while (!picture && av_read_frame(input.context(), packet.get()) >= 0) {
        if (packet->stream_index == stream) decoder.decode(packet.get(), take);
        av_packet_unref(packet.get());
    }
    // By FFmpeg's convention a null packet marks the end of the stream, which brings out a frame
    // the decoder was still holding back.
    if (!picture) decoder.decode(nullptr, take);
    return picture;
}

// The still upright and no larger than maxSize (at least 1) on its longer side.
Picture stillPicture(const std::filesystem::path& file, std::int64_t maxSize) {
    const OpenedStill still(file);
    maxSize = std::max<std::int64_t>(maxSize, 1);
    const std::string extension = lowercasedExtension(file);
    std::optional<Picture> picture;
    // Stays 1 for HEIF, which libheif has already turned; applying the EXIF value as well would
    // turn it twice.
    int orientation = 1;
    if (isHEIF(extension)) {
        picture = decodeHEIF(still);
    } else {
        const StillFacts facts = readFacts(still);
        orientation = facts.orientation;
        const bool jpeg = extension == "jpg" || extension == "jpeg";
        const char* demuxer = imageDemuxer(extension);
        // A camera raw file's size is its sensor's; only its preview is
        // decoded, and the JPEG decoder refuses a huge one itself.
        if (jpeg || extension == "png" || demuxer) refuseHuge(file, facts.width, facts.height);
        if (jpeg || extension == "png") {
            const std::string bytes = readWholeFile(still.path());
            const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            // The span only points into bytes, which therefore has to live until decoding is done.
            picture = jpeg ? StillCodec::decodeJPEG(data, maxSize) : StillCodec::decodePNG(data);
        } else if (demuxer) {
            picture = decodeWithFFmpeg(file, demuxer, maxSize);
        } else {
            picture = rawPreview(still.path(), maxSize);
        }
    }
    if (!picture) throw MediaError::unreadable(file, "decode failed");
    // The decoders may return more than maxSize: a 4000 × 3000 JPEG asked for 1100 arrives as 1500
    // × 1125, and a PNG arrives whole. The final fit brings them down, and turning first does not
    // change the longer side.
    return StillCodec::oriented(std::move(*picture), orientation).fitted(maxSize);
}

} // namespace

// Lower case and without the dot. An extension added here without a branch in stillPicture is
// handled as camera raw, through its embedded preview.
std::set<std::string> StillImageMediaSource::supportedExtensions() const {
    return {"jpg", "jpeg", "png", "heic", "heif", "tif", "tiff", "webp", "bmp", "dng", "cr2",
            "cr3", "arw",  "nef", "nrw",  "raf",  "orf", "rw2",  "pef",  "srw", "erf", "3fr"};
}

ClipProbe StillImageMediaSource::probe(const std::filesystem::path& file) const {
    // Only metadata is read, so probing decodes no pixels. The temporary lives until readFacts
    // returns, which is as long as its path is needed.
    const StillFacts facts = readFacts(OpenedStill(file));
    ClipProbe probe;
    probe.kind = MediaKind::photo;
    // These orientations lie a quarter turn from upright, so a stored 4000 × 3000 is reported as
    // 3000 × 4000, matching what StillCodec::oriented delivers. Values above 8 are ignored in both
    // places.
    const bool turned = facts.orientation >= 5 && facts.orientation <= 8;
    probe.width = turned ? facts.height : facts.width;
    probe.height = turned ? facts.width : facts.height;
    probe.cameraModel = cameraModelName(facts.model, facts.make);
    // The capture date goes first. DateTime is used when that is missing or does not parse, and
    // the file's own modification time is the last resort.
    for (const auto& text : {facts.original, facts.modified})
        if (!probe.recordedAt && text) probe.recordedAt = exifDate(*text);
    if (!probe.recordedAt) {
        // With the error code a failed lookup leaves the date empty instead of throwing, since the
        // rest of the probe is still useful.
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(file, error);
        if (!error) {
            // The file clock may count from another epoch, so the time is converted before it is
            // taken as seconds since 1970.
            const auto system = std::chrono::file_clock::to_sys(modified);
            probe.recordedAt = Date{std::chrono::duration<double>(system.time_since_epoch()).count()};
        }
    }
    return probe;
}

std::optional<DataEnd> StillImageMediaSource::frames(const std::filesystem::path& file,
                                                     const std::vector<double>& times, std::int64_t maxSize, double,
                                                     const FrameSink& sink) const {
    // A still looks the same at every time, so the sink gets one frame, numbered 0, however many
    // times are asked for. With no times the file is not even opened.
    if (!times.empty()) sink(SampledFrame{0, stillPicture(file, maxSize)});
    return std::nullopt;
}

// The time and the stop token are unused: there is one picture, and its decoding is not
// interrupted.
Picture StillImageMediaSource::picture(const std::filesystem::path& file, double, std::int64_t maxSize,
                                       std::stop_token) const {
    return stillPicture(file, maxSize);
}

// Joins make and model without naming the make twice. Without a usable model there is no name,
// even if the make is known.
std::optional<std::string> StillImageMediaSource::cameraModelName(const std::optional<std::string>& model,
                                                                  const std::optional<std::string>& make) {
    if (!model) return std::nullopt;
    const std::string trimmedModel(trimmedSpacesAndTabs(*model));
    if (trimmedModel.empty()) return std::nullopt;
    if (!make) return trimmedModel;
    const std::string trimmedMake(trimmedSpacesAndTabs(*make));
    if (trimmedMake.empty()) return trimmedModel;
    // Makes often carry a company suffix that models leave out, so only the first word is looked
    // for, ignoring case. "Acme Corp" with "ACME 5" stays "ACME 5", while with "Model 7" it
    // becomes "Acme Corp Model 7". A make without a space is compared whole.
    std::string firstWord = trimmedMake.substr(0, trimmedMake.find(' '));
    if (lowercased(trimmedModel).find(lowercased(firstWord)) != std::string::npos) return trimmedModel;
    return trimmedMake + " " + trimmedModel;
}

// Reads "2023:05:01 10:20:30" as local time, since the text carries no zone.
std::optional<Date> StillImageMediaSource::exifDate(const std::string& text) {
    std::tm fields{};
    int consumed = 0;
    // %n does not count towards the six fields; it records where reading stopped, so that text
    // after the seconds makes the date invalid.
    if (std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &consumed) != 6 ||
        static_cast<std::size_t>(consumed) != text.size())
        return std::nullopt;
    // Kept because mktime rewrites its argument. For 2023:02:30 it returns 2 March, which differs
    // from the 30th asked for, so the text is refused.
    const std::tm asked = fields;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving time applied on that date; 0
    // would shift summer dates by an hour.
    fields.tm_isdst = -1;
    const std::time_t time = std::mktime(&fields);
    // mktime rolls impossible dates over (month 0, day 32); those are not dates.
    if (time == -1 || fields.tm_year + 1900 != asked.tm_year || fields.tm_mon + 1 != asked.tm_mon ||
        fields.tm_mday != asked.tm_mday)
        return std::nullopt;
    return Date{static_cast<double>(time)};
}

} // namespace tarnix

#pragma GCC diagnostic pop
