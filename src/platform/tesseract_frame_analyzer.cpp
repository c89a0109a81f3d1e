#include "platform/tesseract_frame_analyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include <tesseract/baseapi.h>

#include "media/embed/embedder_error.h"
#include "platform/dlib_face_finder.h"

// libgomp's own calls; its header is the compiler's, not every compiler's.
extern "C" {
void omp_set_num_threads(int);
void omp_set_dynamic(int);
}

namespace tarnix {

namespace {

// Tesseract's recogniser runs parts of its work in OpenMP teams of a size
// of its own, whatever else runs: with frames read in several lanes at once
// that makes several spinning teams per core. The lanes are the parallelism
// here, so a thread that reads text keeps its parallel regions to itself:
// dynamic teams are bounded by the thread's own count, one.
void recogniseOnThisThreadAlone() {
    thread_local const bool alone = [] {
        omp_set_num_threads(1);
        omp_set_dynamic(1);
        return true;
    }();
    (void)alone;
}

// Some of Tesseract's parameters are the process's, not an engine's, and an
// engine's start writes them: engines start one at a time, whichever
// analyzer starts them, and the process's debug output is turned off once,
// by the first engine, before a second one exists.
std::mutex starting;
bool quiet = false;

} // namespace

// Tesseract engines are not safe to share between threads and cost a
// moment to start, so idle ones wait here for the next frame.
class TesseractFrameAnalyzer::EnginePool {
public:
    using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

    Engine take() {
        {
            const std::lock_guard guard(lock_);
            if (!idle_.empty()) {
                Engine engine = std::move(idle_.back());
                idle_.pop_back();
                return engine;
            }
        }
        return make();
    }

    void giveBack(Engine engine) {
        engine->Clear();
        const std::lock_guard guard(lock_);
        idle_.push_back(std::move(engine));
    }

private:
    static Engine make() {
        const std::lock_guard making(starting);
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
            throw EmbedderError::modelNotFound("eng.traineddata");
        // Text in frames lies anywhere, in small pieces.
        engine->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
        if (!quiet) {
            engine->SetVariable("debug_file", "/dev/null");
            quiet = true;
        }
        return engine;
    }

    std::mutex lock_;
    std::vector<Engine> idle_;
};

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

using Region = TesseractFrameAnalyzer::Region;

// The cheap look works on a picture this wide at most, in square cells of
// this many of its pixels.
constexpr std::int64_t lookWidth = 480;
constexpr std::int64_t cellSize = 8;
// A step of brightness this large between neighbours is an edge, and a
// cell with this many edges may hold strokes. Letters of any size that a
// reader could make out, dark on light or light on dark, pass both with
// room to spare; flat sky, skin, blur and lone lines do not.
constexpr int edgeStep = 40;
constexpr int strokeEdges = 8;
// Regions covering more than this share of the picture are read as one.
constexpr double wholeShare = 0.6;
// A region is a plain ground when this share of it lies within this many
// steps of one tone: compression noise stays inside, a photograph's
// shading spreads far wider.
constexpr double plainShare = 0.4;
constexpr int groundBand = 12;

std::vector<TesseractFrameAnalyzer::TextLine> linesIn(tesseract::TessBaseAPI& engine) {
    std::vector<TesseractFrameAnalyzer::TextLine> lines;
    if (engine.Recognize(nullptr) != 0) return lines;
    std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (!it) return lines;
    do {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (text == nullptr) continue;
        std::string line = trimmed(text.get());
        if (!line.empty()) lines.push_back({std::move(line), it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

// The threshold that best splits a histogram in two (Otsu's): the values
// above it are one class.
int splittingLevel(const std::array<std::int64_t, 256>& histogram) {
    std::int64_t count = 0, sum = 0;
    for (int v = 0; v < 256; ++v) count += histogram[v], sum += v * histogram[v];
    std::int64_t below = 0, belowSum = 0;
    double best = -1;
    int level = 0;
    for (int v = 0; v < 255; ++v) {
        below += histogram[v], belowSum += v * histogram[v];
        const std::int64_t above = count - below;
        if (below == 0 || above == 0) continue;
        const double meanBelow = static_cast<double>(belowSum) / static_cast<double>(below);
        const double meanAbove = static_cast<double>(sum - belowSum) / static_cast<double>(above);
        const double spread =
            static_cast<double>(below) * static_cast<double>(above) * (meanAbove - meanBelow) * (meanAbove - meanBelow);
        if (spread > best) best = spread, level = v;
    }
    return level;
}

// A region with a plain ground, as black ink on white: what differs from
// the ground is ink. Tesseract's own threshold splits a region's tones in
// two, and light letters with a dark border on a mid-toned ground (or the
// reverse) have three: the cut falls between border and ground, and the
// letters come out hollow, which it cannot read. Nothing when no one tone
// holds a large share of the region, as in a photograph, where tesseract's
// threshold is left to judge.
std::optional<GrayPicture> inkOnPlainGround(const GrayPicture& gray, const Region& region) {
    std::array<std::int64_t, 256> tones{};
    for (std::int64_t y = region.y; y < region.y + region.height; ++y) {
        const std::uint8_t* row = gray.bytes.data() + y * gray.width;
        for (std::int64_t x = region.x; x < region.x + region.width; ++x) ++tones[row[x]];
    }
    int ground = 0;
    std::int64_t groundCount = -1;
    for (int centre = 0; centre < 256; ++centre) {
        std::int64_t near = 0;
        for (int v = std::max(centre - groundBand, 0); v <= std::min(centre + groundBand, 255); ++v) near += tones[v];
        if (near > groundCount) groundCount = near, ground = centre;
    }
    if (static_cast<double>(groundCount) < plainShare * static_cast<double>(region.width * region.height))
        return std::nullopt;
    std::array<std::int64_t, 256> distances{};
    for (int v = 0; v < 256; ++v) distances[std::abs(v - ground)] += tones[v];
    const int inkFrom = splittingLevel(distances);
    GrayPicture ink{std::vector<std::uint8_t>(static_cast<std::size_t>(region.width * region.height)), region.width,
                    region.height};
    for (std::int64_t y = 0; y < region.height; ++y) {
        const std::uint8_t* row = gray.bytes.data() + (region.y + y) * gray.width + region.x;
        std::uint8_t* out = ink.bytes.data() + y * region.width;
        for (std::int64_t x = 0; x < region.width; ++x) out[x] = std::abs(int(row[x]) - ground) > inkFrom ? 0 : 255;
    }
    return ink;
}

} // namespace

TesseractFrameAnalyzer::TesseractFrameAnalyzer(bool everywhere)
    : everywhere_(everywhere), engines_(std::make_unique<EnginePool>()) {}

TesseractFrameAnalyzer::~TesseractFrameAnalyzer() = default;

std::vector<TesseractFrameAnalyzer::TextLine> TesseractFrameAnalyzer::textLines(
    const Picture& picture, const std::vector<Region>& regions) const {
    std::vector<TextLine> lines;
    if (picture.width() < 1 || picture.height() < 1 || regions.empty()) return lines;
    recogniseOnThisThreadAlone();
    EnginePool::Engine engine = engines_->take();
    const GrayPicture gray = picture.gray(picture.width());
    // The engine copies the picture it is given, so the whole one is handed
    // over again only after a region of ink took its place.
    bool holdsPicture = false;
    for (const Region& region : regions) {
        const std::optional<GrayPicture> ink = inkOnPlainGround(gray, region);
        if (ink) {
            engine->SetImage(ink->bytes.data(), static_cast<int>(ink->width), static_cast<int>(ink->height), 1,
                             static_cast<int>(ink->width));
            holdsPicture = false;
        } else {
            if (!holdsPicture)
                engine->SetImage(picture.rgba().data(), static_cast<int>(picture.width()),
                                 static_cast<int>(picture.height()), 4, static_cast<int>(picture.width() * 4));
            holdsPicture = true;
            engine->SetRectangle(static_cast<int>(region.x), static_cast<int>(region.y), static_cast<int>(region.width),
                                 static_cast<int>(region.height));
        }
        engine->SetSourceResolution(96);
        std::vector<TextLine> found = linesIn(*engine);
        lines.insert(lines.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    engines_->giveBack(std::move(engine));
    return lines;
}

FrameFeatures TesseractFrameAnalyzer::analyze(const Picture& picture) const {
    FrameFeatures features;
    for (const FoundFace& face : DlibFaceFinder::boxes(picture)) {
        ++features.faces;
        features.largestFace = std::max(features.largestFace, face.height / static_cast<double>(picture.height()));
    }
    const std::vector<Region> regions =
        everywhere_ ? std::vector<Region>{{0, 0, picture.width(), picture.height()}} : textRegions(picture);
    features.text = keptText(textLines(picture, regions));
    const LumaAndSharpness measure = measureLumaAndSharpness(picture);
    features.luma = measure.luma;
    features.sharpness = measure.sharpness;
    return features;
}

std::string TesseractFrameAnalyzer::keptText(const std::vector<TextLine>& lines) {
    std::string text;
    for (const TextLine& line : lines) {
        if (!(line.confidence > 0.4f)) continue;
        if (!text.empty()) text += ' ';
        text += line.text;
    }
    return text;
}

} // namespace tarnix

namespace tarnix {

namespace {

// The cells of the looked-at picture, `columns` across, row after row.
struct CellGrid {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::vector<char> marked; // 1: part of a stroke
};

// Strokes, grown by a cell all round so that a letter's edges and the space
// about it are read together.
CellGrid strokeCells(const GrayPicture& gray) {
    CellGrid grid{(gray.width + cellSize - 1) / cellSize, (gray.height + cellSize - 1) / cellSize, {}};
    const std::int64_t columns = grid.columns, rows = grid.rows;
    std::vector<int> edges(static_cast<std::size_t>(columns * rows), 0);
    for (std::int64_t y = 0; y < gray.height; ++y) {
        const std::uint8_t* row = gray.bytes.data() + y * gray.width;
        for (std::int64_t x = 0; x + 1 < gray.width; ++x)
            if (std::abs(int(row[x + 1]) - int(row[x])) >= edgeStep)
                ++edges[static_cast<std::size_t>((y / cellSize) * columns + x / cellSize)];
    }
    grid.marked.assign(edges.size(), 0);
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) {
            if (edges[static_cast<std::size_t>(r * columns + c)] < strokeEdges) continue;
            for (std::int64_t rr = std::max<std::int64_t>(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
                for (std::int64_t cc = std::max<std::int64_t>(c - 1, 0); cc <= std::min(c + 1, columns - 1); ++cc)
                    grid.marked[static_cast<std::size_t>(rr * columns + cc)] = 1;
        }
    return grid;
}

// Connected marked cells, each as the rectangle around it in the pixels of
// a picture `scale` times the looked-at one, at most width by height.
std::vector<Region> cellRegions(CellGrid& grid, double scale, std::int64_t width, std::int64_t height) {
    const std::int64_t columns = grid.columns, rows = grid.rows;
    std::vector<char>& marked = grid.marked;
    std::vector<Region> regions;
    std::vector<std::int64_t> stack;
    for (std::int64_t start = 0; start < columns * rows; ++start) {
        if (marked[static_cast<std::size_t>(start)] != 1) continue;
        std::int64_t left = columns, top = rows, right = -1, bottom = -1;
        marked[static_cast<std::size_t>(start)] = 2;
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::int64_t cell = stack.back();
            stack.pop_back();
            const std::int64_t r = cell / columns, c = cell % columns;
            left = std::min(left, c), right = std::max(right, c), top = std::min(top, r), bottom = std::max(bottom, r);
            const auto visit = [&](std::int64_t rr, std::int64_t cc) {
                if (rr < 0 || rr >= rows || cc < 0 || cc >= columns) return;
                char& mark = marked[static_cast<std::size_t>(rr * columns + cc)];
                if (mark != 1) return;
                mark = 2;
                stack.push_back(rr * columns + cc);
            };
            visit(r - 1, c), visit(r + 1, c), visit(r, c - 1), visit(r, c + 1);
        }
        const auto x0 = static_cast<std::int64_t>(std::floor(static_cast<double>(left * cellSize) * scale));
        const auto y0 = static_cast<std::int64_t>(std::floor(static_cast<double>(top * cellSize) * scale));
        const auto x1 =
            std::min(width, static_cast<std::int64_t>(std::ceil(static_cast<double>((right + 1) * cellSize) * scale)));
        const auto y1 = std::min(
            height, static_cast<std::int64_t>(std::ceil(static_cast<double>((bottom + 1) * cellSize) * scale)));
        if (x1 <= x0 || y1 <= y0) continue;
        regions.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return regions;
}

// Whether two regions are read as one: overlapping rectangles around odd
// shapes, whose text would be read twice, and pieces of one line of large
// letters. Only a letter's upright edges mark cells, so the bars and bowls
// of letters many cells tall leave gaps, and such a word falls apart into
// pieces that the recogniser cannot read alone. Pieces of one line share
// most of their height and lie closer than a letter is tall.
bool readTogether(const Region& a, const Region& b) {
    const std::int64_t across = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    const std::int64_t gap = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width);
    if (across > 0 && gap < 0) return true;
    return 2 * across >= std::min(a.height, b.height) && gap <= std::max(a.height, b.height);
}

void joinRegions(std::vector<Region>& regions) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < regions.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < regions.size() && !merged; ++j) {
                Region& a = regions[i];
                const Region& b = regions[j];
                if (!readTogether(a, b)) continue;
                const std::int64_t x1 = std::max(a.x + a.width, b.x + b.width);
                const std::int64_t y1 = std::max(a.y + a.height, b.y + b.height);
                a.x = std::min(a.x, b.x), a.y = std::min(a.y, b.y);
                a.width = x1 - a.x, a.height = y1 - a.y;
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
}

} // namespace

std::vector<TesseractFrameAnalyzer::Region> TesseractFrameAnalyzer::textRegions(const Picture& picture) {
    if (picture.width() < 2 || picture.height() < 2) return {};
    const GrayPicture gray = picture.gray(std::min(picture.width(), lookWidth));
    CellGrid grid = strokeCells(gray);
    const double scale = static_cast<double>(picture.width()) / static_cast<double>(gray.width);
    std::vector<Region> regions = cellRegions(grid, scale, picture.width(), picture.height());
    joinRegions(regions);
    std::int64_t covered = 0;
    for (const Region& region : regions) covered += region.width * region.height;
    if (static_cast<double>(covered) > wholeShare * static_cast<double>(picture.width() * picture.height()))
        return {{0, 0, picture.width(), picture.height()}};
    std::ranges::sort(regions,
                      [](const Region& a, const Region& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    return regions;
}

} // namespace tarnix
