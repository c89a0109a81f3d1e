/*
 * Tests the reading of still pictures, from ordinary files of several formats to ones built byte
 * by byte to mislead. The helpers at the top write small files whose headers declare huge sizes,
 * or JPEGs stored as inks, and the tests pass them through probe, picture and frames. Probing has
 * to tell the declared size even when decoding refuses it, so the two are checked separately. The
 * last tests cover special files, camera names and Exif dates.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>

#include "media/media_error.h"
#include "media_fixture.h"
#include "platform/jpeg_sequence_encoder.h"
#include "platform/still_codec.h"
#include "platform/still_image_media_source.h"
#include "support/temp_dir.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::makeMedia;
using testing::TempDir;

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // An existing file is replaced.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites bytes in place, so the vector must already reach at + count. The highest byte goes
// first: 60000 is 0xea60, and with a count of 2 the shifts of 8 and 0 store 0xea, then 0x60.
void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
}

// The checksum that PNG puts after each chunk, computed bit by bit: it starts with all ones and is
// inverted at the end.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        // 0 - (crc & 1) is a mask of all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A one-bit grey PNG of its header and end alone: the size must be enough
// to refuse it, whatever its rows would hold.
std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height) {
    // Bit depth 1; colour type, compression, filter and interlace 0.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,   0, 0, 13,
                                       'I',  'H', 'D', 'R', 0,    0,    0,    0,    0,   0, 0, 0,
                                       1,    0,   0,   0,   0,    0,    0,    0,    0,   0, 0, 0,
                                       0,    'I', 'E', 'N', 'D',  0xae, 0x42, 0x60, 0x82};
    // Eight bytes of signature, four of chunk length and four of chunk type come first, which puts
    // the width at 16 and the height at 20.
    putBigEndian(bytes, 16, width, 4);
    putBigEndian(bytes, 20, height, 4);
    // The checksum covers the type and the 13 data bytes but not the length: 17 bytes from 12 on,
    // stored right after them at 29. It has to be computed after both sizes are written, or a
    // reader could refuse the header as damaged and the size would never be tested.
    putBigEndian(bytes, 29, crc32(&bytes[12], 4 + 13), 4);
    return bytes;
}

// A real small JPEG whose frame header declares another size.
std::vector<std::uint8_t> jpegDeclaring(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> bytes =
        *JpegSequenceEncoder().encodeStill(Picture(16, 16, 9, 9, 9), StillFormat::jpeg, 0.5);
    // Looks for the baseline frame marker, ff c0. After it come two bytes of length and one of
    // precision, then the height at 5 and the width at 7, in that order. The loop's bound keeps
    // the last byte written, i + 8, inside the vector.
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
            putBigEndian(bytes, i + 5, height, 2);
            putBigEndian(bytes, i + 7, width, 2);
            return bytes;
        }
    ADD_FAILURE() << "no baseline frame header";
    return bytes;
}

// A real small BMP whose header declares another size.
std::vector<std::uint8_t> bmpDeclaring(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height) {
    makeMedia(file, "-f lavfi -i color=c=red:s=8x8 -frames:v 1");
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // BMP stores its numbers with the lowest byte first, so putBigEndian does not serve here. The
    // width lies at 18 and the height at 22.
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
        bytes[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    return bytes;
}

// A JPEG of inks as print and stock libraries write them: four components,
// stored inverted (255 is no ink) with Adobe's marker, transformed to YCCK
// or left as CMYK. The left half is red (magenta and yellow), the right
// blue (cyan and magenta).
std::vector<std::uint8_t> inkedJpeg(J_COLOR_SPACE stored, int width, int height) {
    std::vector<std::uint8_t> inks(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* ink = &inks[static_cast<std::size_t>((y * width + x) * 4)];
            const bool red = x < width / 2;
            ink[0] = red ? 255 : 0; // cyan
            ink[1] = 0; // magenta
            ink[2] = red ? 0 : 255; // yellow
            ink[3] = 255; // black
        }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer and a size of 0 libjpeg allocates the memory itself and enlarges it as
    // needed; the caller then has to free it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults are derived from in_color_space, so that has to be set first. They also choose
    // a stored colour space, which is why the wanted one is set after this call and not before it.
    // For CMYK and YCCK, jpeg_set_colorspace also turns on Adobe's marker.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &inks[static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(width) * 4];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final only after jpeg_finish_compress. Destroying the compressor does
    // not release the buffer, so it is copied here and freed afterwards.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

TEST(StillImageMediaSource, ProbesAndDecodesEachFormat) {
    TempDir dir;
    const StillImageMediaSource source;
    const JpegSequenceEncoder encoder;
    const Picture picture(60, 40, 200, 20, 20);
    writeBytes(dir / "a.jpg", *encoder.encodeStill(picture, StillFormat::jpeg, 0.9));
    writeBytes(dir / "b.PNG", *encoder.encodeStill(picture, StillFormat::png, 1));
    makeMedia(dir / "c.tif", "-f lavfi -i color=c=red:s=60x40 -frames:v 1");
    makeMedia(dir / "d.bmp", "-f lavfi -i color=c=red:s=60x40 -frames:v 1");
    for (const char* name : {"a.jpg", "b.PNG", "c.tif", "d.bmp"}) {
        const ClipProbe probe = source.probe(dir / name);
        EXPECT_EQ(probe.kind, MediaKind::photo) << name;
        EXPECT_EQ(probe.width, 60) << name;
        EXPECT_EQ(probe.height, 40) << name;
        EXPECT_FALSE(probe.hasAudio);
        EXPECT_TRUE(probe.recordedAt) << name; // the file's modification time
        // 60 x 40 fitted to 30 gives 30 x 20. A still has no timeline, so the time of 5 s does not
        // matter.
        const Picture still = source.picture(dir / name, 5, 30, {});
        EXPECT_EQ(still.width(), 30) << name;
        EXPECT_EQ(still.height(), 20) << name;
        // Only a clearly red first channel is asked for, as the four files do not hold exactly the
        // same red.
        EXPECT_GT(still.rgba()[0], 150) << name;
        std::vector<double> times;
        // Two times are asked for, but a still delivers a single frame, and its time is 0, not 1
        // or 2.
        source.frames(dir / name, {1, 2}, 30, 0.25, [&](const SampledFrame& frame) {
            times.push_back(frame.time);
            return true;
        });
        EXPECT_EQ(times, std::vector<double>{0}) << name;
    }
    // A picture has no sound: the answer is false, and no empty output file may be left behind.
    EXPECT_FALSE(source.extractAudio(dir / "a.jpg", dir / "out.caf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.caf"));
}

TEST(StillImageMediaSource, DecodesInkedJpegsAsLight) {
    TempDir dir;
    const StillImageMediaSource source;
    for (const J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
        // Both turns write the same name, so the second file replaces the first.
        writeBytes(dir / "inks.jpg", inkedJpeg(stored, 64, 32));
        const ClipProbe probe = source.probe(dir / "inks.jpg");
        EXPECT_EQ(probe.kind, MediaKind::photo);
        EXPECT_EQ(probe.width, 64);
        const Picture still = source.picture(dir / "inks.jpg", 0, 64, {});
        ASSERT_EQ(still.width(), 64);
        ASSERT_EQ(still.height(), 32);
        const auto pixel = [&](int x, int y) {
            const std::uint8_t* p = &still.rgba()[static_cast<std::size_t>((y * 64 + x) * 4)];
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        // x = 8 and x = 56 lie well inside the two halves, which meet at 32, and the tolerance of
        // 12 allows for lossy coding. Without the inversion the stored black of 255 would be read
        // as full ink and both halves would come out black.
        for (const auto& [at, expected] : {std::pair{pixel(8, 16), std::vector<int>{255, 0, 0, 255}},
                                           std::pair{pixel(56, 16), std::vector<int>{0, 0, 255, 255}}})
            for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(at[c], expected[c], 12) << "channel " << c;
    }
}

TEST(StillImageMediaSource, RefusesWhatIsNoImage) {
    TempDir dir;
    std::ofstream(dir / "x.png") << "not a picture";
    try {
        // The extension says PNG, but the contents decide. The message names the file without its
        // folder.
        StillImageMediaSource().probe(dir / "x.png");
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_STREQ(error.what(), "Unreadable x.png: not an image");
    }
}

// Pictures that would take gigabytes once decoded are refused from their
// declared size; probing them still tells that size.
TEST(StillImageMediaSource, RefusesHugePicturesBeforeDecoding) {
    TempDir dir;
    const StillImageMediaSource source;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int64_t width, height;
    };
    // In megapixels these are 720, about 4290, 961 and 961, each far above the limit of 100. The
    // second has 4,290,250,000 pixels, more than a signed 32-bit number holds, so the product has
    // to be formed in a wider type. The BMP is just 8 pixels wide, which shows that the area
    // counts and not the width.
    const Case cases[] = {
        {"wide.jpg", jpegDeclaring(60000, 12000), 60000, 12000},
        {"widest.jpeg", jpegDeclaring(65500, 65500), 65500, 65500},
        {"one-bit.png", pngHeader(31000, 31000), 31000, 31000},
        {"tall.bmp", bmpDeclaring(dir / "small.bmp", 8, 31000 * 31000 / 8), 8, 31000 * 31000 / 8},
    };
    for (const Case& c : cases) {
        writeBytes(dir / c.name, c.bytes);
        const ClipProbe probe = source.probe(dir / c.name);
        EXPECT_EQ(probe.width, c.width) << c.name;
        EXPECT_EQ(probe.height, c.height) << c.name;
        try {
            // Asking for a small result of 512 does not help, as the full size is what counts.
            source.picture(dir / c.name, 0, 512, {});
            ADD_FAILURE() << c.name;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.what(), std::string("Unreadable ") + c.name + ": larger than 100 megapixels");
        }
        EXPECT_THROW(source.frames(dir / c.name, {0}, 512, 0, [](const SampledFrame&) { return true; }), MediaError)
            << c.name;
    }
    // The codec refuses them itself, for the callers that hand it bytes.
    const std::vector<std::uint8_t> jpeg = jpegDeclaring(65500, 65500), png = pngHeader(31000, 31000);
    // Here the refusal is an empty result, not an exception.
    EXPECT_FALSE(StillCodec::decodeJPEG(jpeg, 1));
    EXPECT_FALSE(StillCodec::decodePNG(png));
}

// A white fax TIFF of 10001 x 10000 pixels in 1.5 kB (a CCITT group 4 row
// that repeats the one above is one bit) whose sub-image is an 8 x 8
// primary picture: the metadata reader tells the sub-image's size, the
// decoder decodes the first.
std::vector<std::uint8_t> tiffHidingItsSize() {
    // 100,010,000 pixels, just above the limit of 100 megapixels. The eight bytes below are the
    // TIFF header: "II" for lowest byte first, the number 42, and 8 as the offset of the first
    // table.
    constexpr std::uint32_t width = 10001, height = 10000;
    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto append = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // Tag, type (3 short, 4 long), value; the offsets are filled in below.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // Appends one table and returns its offset: a count of two bytes, twelve bytes per entry, then
    // 0 for no following table. A short value is written in four bytes as well; with the lowest
    // byte first it still lies where a reader expects it.
    const auto ifd = [&](const std::vector<Entry>& entries) {
        const std::size_t at = bytes.size();
        append(static_cast<std::uint32_t>(entries.size()), 2);
        for (const Entry& entry : entries)
            append(entry.tag, 2), append(entry.type, 2), append(1, 4), append(entry.value, 4);
        append(0, 4);
        return at;
    };
    // One bit per row, rounded up to whole bytes: 10000 rows take 1250 bytes, in which each 0xff
    // stands for eight rows equal to the one above. The first row is compared with an imagined
    // white one, so the whole picture is white.
    constexpr std::uint32_t stripBytes = (height + 7) / 8;
    // TIFF wants the entries in ascending order of tag. The zeros at entry 5, the strip's offset,
    // and entry 9, the sub-image's table, are filled in once those places are known; adding an
    // entry before them shifts these indices.
    const std::size_t first = ifd({{256, 4, width},
                                   {257, 4, height},
                                   {258, 3, 1},
                                   {259, 3, 4},
                                   {262, 3, 0},
                                   {273, 4, 0},
                                   {277, 3, 1},
                                   {278, 4, height},
                                   {279, 4, stripBytes},
                                   {330, 4, 0}});
    const std::size_t sub = ifd({{254, 4, 0},
                                 {256, 4, 8},
                                 {257, 4, 8},
                                 {258, 3, 8},
                                 {259, 3, 1},
                                 {262, 3, 1},
                                 {273, 4, 0},
                                 {277, 3, 1},
                                 {278, 4, 8},
                                 {279, 4, 64}});
    // Fills in the value of an entry: past the count of 2 bytes, the earlier entries of 12 bytes
    // each, and the 8 bytes of tag, type and count. For entry 5 of the table at 8 that is 8 + 2 +
    // 60 + 8 = 78.
    const auto point = [&](std::size_t table, int entry, std::size_t to) {
        for (int i = 0; i < 4; ++i) bytes[table + 2 + 12 * entry + 8 + i] = static_cast<std::uint8_t>(to >> (8 * i));
    };
    // Must come before the insert, as the present end of the vector is where the strip will begin.
    // The same holds for the sub-image below.
    point(first, 5, bytes.size());
    bytes.insert(bytes.end(), stripBytes, 0xff);
    point(sub, 6, bytes.size());
    bytes.insert(bytes.end(), 64, 0);
    point(first, 9, sub);
    return bytes;
}

TEST(StillImageMediaSource, RefusesHugePicturesTheMetadataDoesNotTell) {
    TempDir dir;
    writeBytes(dir / "hidden.tif", tiffHidingItsSize());
    const StillImageMediaSource source;
    const ClipProbe probe = source.probe(dir / "hidden.tif");
    // A limit applied to the probed size would let this file pass at 8 x 8, so the decoder has to
    // check the size of what it really decodes.
    EXPECT_EQ(probe.width, 8);
    EXPECT_EQ(probe.height, 8);
    try {
        source.picture(dir / "hidden.tif", 0, 64, {});
        ADD_FAILURE() << "decoded";
    } catch (const MediaError&) {
        // Refused by the decoder before a row of it was decoded.
    }
}

// Opening a FIFO for reading waits for a writer; a folder is no picture.
TEST(StillImageMediaSource, OpensOnlyRegularFiles) {
    TempDir dir;
    // The name ends in .jpg, so the extension does not give the pipe away; if it were opened, this
    // test would hang instead of failing.
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");
    const StillImageMediaSource source;
    for (const char* name : {"pipe.jpg", "folder.png"}) {
        try {
            source.probe(dir / name);
            ADD_FAILURE() << name;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.what(), std::string("Unreadable ") + name + ": not a regular file");
        }
        EXPECT_THROW(source.picture(dir / name, 0, 64, {}), MediaError) << name;
    }
}

TEST(StillImageMediaSource, CameraModelNames) {
    struct Case {
        std::optional<std::string> model, make, expected;
    };
    // The make goes in front only if the model does not already begin with it. Its first word is
    // enough, or "NIKON CORPORATION" would be put before "NIKON Z 9", and case is ignored, as
    // "canon eos" shows. Surrounding blanks are cut off, and a blank or absent model gives no name
    // even when the make is known.
    const Case cases[] = {
        {"Canon EOS R5", "Canon", "Canon EOS R5"}, {"NIKON Z 9", "NIKON CORPORATION", "NIKON Z 9"},
        {"ILCE-7M4", "SONY", "SONY ILCE-7M4"},     {"  ", "SONY", std::nullopt},
        {std::nullopt, "SONY", std::nullopt},      {" X100V\t", std::nullopt, "X100V"},
        {"canon eos", "CANON INC.", "canon eos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StillImageMediaSource::cameraModelName(c.model, c.make), c.expected) << c.model.value_or("-");
}

TEST(StillImageMediaSource, ExifDatesAreLocalWallClock) {
    EXPECT_EQ(StillImageMediaSource::exifDate("2024:05:01 14:03:07"), testing::localTime(2024, 5, 1, 14, 3, 7));
    // Zeros and blanks are what a camera without a set clock may write, so they mean no date and
    // must not become one. Hyphens in the date or a character after the seconds are refused too:
    // the whole text has to match.
    for (const char* bad :
         {"0000:00:00 00:00:00", "                   ", "2024-05-01 14:03:07", "2024:05:01 14:03:07x"})
        EXPECT_EQ(StillImageMediaSource::exifDate(bad), std::nullopt) << bad;
}

} // namespace
} // namespace tarnix
