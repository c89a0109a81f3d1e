#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model_fixtures.h"
#include "platform/tesseract_frame_analyzer.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"

namespace tarnix {
namespace {

TEST(TesseractFrameAnalyzer, BlackFrameHasNothing) {
    EXPECT_EQ(TesseractFrameAnalyzer().analyze(Picture(640, 360, 0, 0, 0)), (FrameFeatures{0, 0, "", 0, 0}));
    const FrameFeatures white = TesseractFrameAnalyzer().analyze(Picture(640, 360, 255, 255, 255));
    EXPECT_EQ(white.luma, 1);
    EXPECT_EQ(white.sharpness, 0);
}

TEST(TesseractFrameAnalyzer, MeasuresAt192Wide) {
    // Detail that survives the resample, so the measure is not flat.
    std::vector<std::uint8_t> rgba(640 * 360 * 4, 255);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        if (((i / 4) % 640 / 20 + (i / 4) / 640 / 20) % 2 == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 30;
    const Picture frame(640, 360, std::move(rgba));
    const FrameFeatures features = TesseractFrameAnalyzer().analyze(frame);
    const LumaAndSharpness small = measureLumaAndSharpness(frame.resized(192, 108));
    EXPECT_GT(features.sharpness, 0);
    EXPECT_DOUBLE_EQ(features.luma, small.luma);
    EXPECT_DOUBLE_EQ(features.sharpness, small.sharpness);
}

TEST(TesseractFrameAnalyzer, KeepsLinesAboveFourTenths) {
    using Lines = std::vector<TesseractFrameAnalyzer::TextLine>;
    struct Case {
        Lines lines;
        const char* text;
    };
    const Case cases[] = {
        {{{"EXIT", 0.9f}, {"12", 0.9f}}, "EXIT 12"},
        {{{"EXIT", 0.4f}}, ""},
        {{{"noise", 0.1f}, {"SCENE 4", 0.41f}}, "SCENE 4"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TesseractFrameAnalyzer::keptText(c.lines), c.text) << c.text;
}

TEST(TesseractFrameAnalyzer, ReadsATitleCard) {
    const testing::TempDir dir;
    const std::filesystem::path card = dir / "card.png";
    ASSERT_TRUE(testing::run(
        "ffmpeg -v error -y -f lavfi -i color=white:s=640x360 -frames:v 1 -vf "
        "\"drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='SCENE FOUR':fontsize=64:"
        "fontcolor=black:x=(w-tw)/2:y=(h-th)/2\" '" +
        card.string() + "'"));
    const FrameFeatures features = TesseractFrameAnalyzer().analyze(testing::decodedPicture(card));
    EXPECT_EQ(features.text, "SCENE FOUR");
    EXPECT_EQ(features.faces, 0);
    EXPECT_GT(features.luma, 0.8);
}

// A frame made by ffmpeg from a lavfi source and drawtext filters.
Picture drawnFrame(const testing::TempDir& dir, const std::string& name, const std::string& source,
                   const std::string& filters) {
    const std::filesystem::path file = dir / (name + ".png");
    const bool made = testing::run("ffmpeg -v error -y -f lavfi -i " + source + " -frames:v 1 -vf \"" + filters +
                                   "\" '" + file.string() + "'");
    EXPECT_TRUE(made) << name;
    return made ? testing::decodedPicture(file) : Picture(16, 16, 0, 0, 0);
}

// `more`: further drawtext options, each after a colon.
std::string drawText(const std::string& text, int size, const std::string& colour, const std::string& x,
                     const std::string& y, const std::string& font = "DejaVuSans", const std::string& more = "") {
    return "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/" + font + ".ttf:text='" + text +
           "':fontsize=" + std::to_string(size) + ":fontcolor=" + colour + ":x=" + x + ":y=" + y + more;
}

TEST(TextRegions, NoneWhereNoLetterCouldBe) {
    const testing::TempDir dir;
    const struct {
        const char* name;
        Picture picture;
    } cases[] = {
        {"black", Picture(1280, 720, 0, 0, 0)},
        {"grey", Picture(1920, 1080, 128, 128, 128)},
        {"a soft gradient",
         drawnFrame(dir, "gradient", "gradients=s=1280x720:c0=navy:c1=skyblue:x0=0:y0=0:x1=0:y1=719:speed=0.00001",
                    "null")},
        {"a horizon",
         drawnFrame(dir, "horizon", "color=skyblue:s=1280x720", "drawbox=x=0:y=400:w=iw:h=320:color=darkgreen:t=fill")},
        {"a tiny picture", Picture(1, 1, 255, 255, 255)},
    };
    for (const auto& c : cases) EXPECT_TRUE(TesseractFrameAnalyzer::textRegions(c.picture).empty()) << c.name;
}

TEST(TextRegions, ACaptionGivesARegionAroundItAlone) {
    const testing::TempDir dir;
    const Picture frame =
        drawnFrame(dir, "caption", "color=0x202020:s=1920x1080", drawText("TAKE 3", 48, "white", "1500", "960"));
    const std::vector<TesseractFrameAnalyzer::Region> regions = TesseractFrameAnalyzer::textRegions(frame);
    ASSERT_EQ(regions.size(), 1u);
    const TesseractFrameAnalyzer::Region& r = regions[0];
    // Around the words, whose box starts at (1500, 960), and a small part of the frame.
    EXPECT_LE(r.x, 1500);
    EXPECT_LE(r.y, 960);
    EXPECT_GE(r.x + r.width, 1640);
    EXPECT_GE(r.y + r.height, 1000);
    EXPECT_LT(r.width * r.height, 1920 * 1080 / 20);
}

TEST(TextRegions, ALargeWordIsOneRegionAroundItAll) {
    const testing::TempDir dir;
    const Picture frame =
        drawnFrame(dir, "nets", "color=white:s=640x360", drawText("NETS", 160, "black", "(w-tw)/2", "(h-th)/2"));
    const std::vector<TesseractFrameAnalyzer::Region> regions = TesseractFrameAnalyzer::textRegions(frame);
    ASSERT_EQ(regions.size(), 1u);
    // The word's box, found by its dark pixels.
    std::int64_t left = frame.width(), right = 0, top = frame.height(), bottom = 0;
    for (std::int64_t y = 0; y < frame.height(); ++y)
        for (std::int64_t x = 0; x < frame.width(); ++x)
            if (frame.rgba()[static_cast<std::size_t>(4 * (y * frame.width() + x))] < 128)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    const TesseractFrameAnalyzer::Region& r = regions[0];
    EXPECT_LE(r.x, left);
    EXPECT_LE(r.y, top);
    EXPECT_GT(r.x + r.width, right);
    EXPECT_GT(r.y + r.height, bottom);
}

// A frame and the text a person reads on it.
struct Reading {
    const char* name;
    Picture picture;
    const char* text;
};

TEST(TesseractFrameAnalyzer, ReadsTheSameLinesAsReadingTheWholePicture) {
    const testing::TempDir dir;
    const Reading cases[] = {
        {"title card",
         drawnFrame(dir, "card", "color=white:s=640x360", drawText("SCENE FOUR", 64, "black", "(w-tw)/2", "(h-th)/2")),
         "SCENE FOUR"},
        {"captions in two corners",
         drawnFrame(dir, "corners", "color=0x303030:s=1280x720",
                    drawText("CAM A", 40, "white", "40", "40") + "," + drawText("TAKE 3", 40, "white", "1080", "640")),
         "CAM A TAKE 3"},
        {"a line low on a gradient",
         drawnFrame(dir, "lower", "gradients=s=1280x720:c0=black:c1=0x404040:x0=0:y0=0:x1=0:y1=719:speed=0.00001",
                    drawText("INTERVIEW JANE", 36, "yellow", "(w-tw)/2", "600")),
         "INTERVIEW JANE"},
        {"nothing to read", Picture(1280, 720, 90, 120, 60), ""},
        // Letters many cells tall, whose bars and bowls mark no cell.
        {"a large word",
         drawnFrame(dir, "nets", "color=white:s=640x360", drawText("NETS", 160, "black", "(w-tw)/2", "(h-th)/2")),
         "NETS"},
        {"a large word with a bar at its end",
         drawnFrame(dir, "market", "color=white:s=640x360", drawText("MARKET", 140, "black", "(w-tw)/2", "(h-th)/2")),
         "MARKET"},
        {"a large word filling a full-size frame",
         drawnFrame(dir, "sunset", "color=white:s=1920x1080", drawText("SUNSET", 400, "black", "(w-tw)/2", "(h-th)/2")),
         "SUNSET"},
    };
    const TesseractFrameAnalyzer looking, everywhere(true);
    for (const auto& c : cases) {
        const std::string cheap = looking.analyze(c.picture).text;
        EXPECT_EQ(cheap, c.text) << c.name;
        // Nothing the whole picture gives is lost. Reading a region alone
        // may read more: a faint line that the whole picture's threshold
        // drowns now and then stands out in its own region.
        std::istringstream whole(everywhere.analyze(c.picture).text);
        for (std::string word; whole >> word;) EXPECT_NE(cheap.find(word), std::string::npos) << c.name << ": " << word;
    }
}

TEST(TesseractFrameAnalyzer, ReadsLettersThatStandOutFromAPlainGround) {
    // Bordered letters have three tones, and a threshold between two of
    // them leaves the letters hollow; coloured letters may differ from
    // white in one channel alone.
    const testing::TempDir dir;
    const std::string centre = "(w-tw)/2", middle = "(h-th)/2";
    const std::string darkBorder = ":borderw=4:bordercolor=0x202020";
    const Reading cases[] = {
        {"light letters with a dark border on orange",
         drawnFrame(dir, "sunset", "color=0xFF8C00:s=1280x720",
                    drawText("SUNSET", 100, "white", centre, middle, "DejaVuSans-Bold", darkBorder)),
         "SUNSET"},
        {"the same, larger, on a full-size frame",
         drawnFrame(dir, "sunset-hd", "color=0xFF8C00:s=1920x1080",
                    drawText("SUNSET", 140, "white", centre, middle, "DejaVuSans-Bold", darkBorder)),
         "SUNSET"},
        {"dark letters with a light border on grey",
         drawnFrame(dir, "boat", "color=gray:s=1280x720",
                    drawText("BOAT", 200, "black", centre, middle, "DejaVuSans-Bold", ":borderw=4:bordercolor=white")),
         "BOAT"},
        {"red letters on white",
         drawnFrame(dir, "market", "color=white:s=1280x720",
                    drawText("MARKET", 140, "red", centre, middle, "DejaVuSans-Bold")),
         "MARKET"},
    };
    const TesseractFrameAnalyzer analyzer;
    for (const auto& c : cases) {
        EXPECT_EQ(analyzer.analyze(c.picture).text, c.text) << c.name;
        // As indexing hands the frame in.
        EXPECT_EQ(analyzer.analyze(c.picture.fitted(640)).text, c.text) << c.name << " at 640";
    }
}

TEST(TesseractFrameAnalyzer, ReadsTextWithoutATeamOfThreads) {
    // Frames are read in several lanes at once; a team of threads per
    // reading would put several threads on every core.
    const testing::TempDir dir;
    const Picture card = drawnFrame(dir, "card", "color=white:s=1280x720",
                                    drawText("WIDE SHOT TAKE TWO", 56, "black", "(w-tw)/2", "(h-th)/2"));
    std::int64_t before = 0, after = 0;
    std::string text;
    std::thread([&] {
        before = testing::threadCount();
        text = TesseractFrameAnalyzer().analyze(card).text;
        after = testing::threadCount();
    }).join();
    EXPECT_EQ(text, "WIDE SHOT TAKE TWO");
    EXPECT_EQ(after, before);
}

TEST(TesseractFrameAnalyzer, CountsFacesAndTheTallest) {
    const std::filesystem::path photo = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";
    if (!std::filesystem::exists(photo)) GTEST_SKIP() << "libdlib19.1's example photos are not installed";
    const FrameFeatures features = TesseractFrameAnalyzer().analyze(testing::decodedPicture(photo));
    EXPECT_EQ(features.faces, 3);
    EXPECT_NEAR(features.largestFace, 109.0 / 375, 0.06);
}

// An analyzer the process still holds as it ends, as a studio still
// closing holds it: reachable, so no leak check counts it.
TesseractFrameAnalyzer* stillOpen = nullptr;

// Reads the card on several threads at once, so that the analyzer holds
// several recognisers, frees the analyzer or leaves it, and exits: with 3
// when a reader misread the card.
[[noreturn]] void readTogetherAndExit(const Picture& card, bool closed) {
    auto analyzer = std::make_unique<TesseractFrameAnalyzer>();
    constexpr int readers = 3;
    std::latch together(readers);
    std::atomic<int> read{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&] {
            together.arrive_and_wait();
            if (analyzer->analyze(card).text == "WIDE SHOT TAKE TWO") ++read;
        });
    for (std::thread& thread : threads) thread.join();
    if (read != readers) std::_Exit(3);
    if (closed)
        analyzer.reset();
    else
        stillOpen = analyzer.release();
    std::exit(0);
}

// What the process's exit does after the studio read text in frames,
// whether its close freed the analyzer or the quit ended the process before
// the close was done. It exits in a process of its own, where every freed
// block is overwritten at once (none is kept aside for reuse as it was), so
// that a recogniser ended after the library objects it uses reads garbage
// where it would otherwise read stale pointers unseen.
TEST(TesseractFrameAnalyzer, ExitsCleanlyAfterReadingOnSeveralThreads) {
    const Picture card = [] {
        const testing::TempDir dir;
        return drawnFrame(dir, "card", "color=white:s=1280x720",
                          drawText("WIDE SHOT TAKE TWO", 56, "black", "(w-tw)/2", "(h-th)/2"));
    }();
    const testing::ScopedVariable perturb("MALLOC_PERTURB_", "165");
    const testing::ScopedVariable unkept("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool closed : {true, false})
        EXPECT_EXIT(readTogetherAndExit(card, closed), ::testing::ExitedWithCode(0), "")
            << (closed ? "the close freed the analyzer" : "the process ended before the close");
}

} // namespace
} // namespace tarnix
