#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/frame_analyzer.h"

namespace tarnix {

// The features of a sampled frame: face boxes by dlib (found at the
// picture's own size), text lines by tesseract with its English data, and
// brightness and sharpness by the shared measure.
//
// Recognising text costs far more than anything else here, and most frames
// hold none, so a cheap look at the picture's edges comes first and the
// recogniser reads only the regions that may hold text. A region on a plain
// ground is read as what stands out from that ground, as a person reads it.
//
// The recognisers it starts are its own and end with it, as the studio
// closes: left to the process's exit, they would end after objects of the
// library that they use.
class TesseractFrameAnalyzer : public FrameAnalyzer {
public:
    struct TextLine {
        std::string text;
        float confidence = 0; // 0...1
    };

    // A rectangle of the picture, in its own pixels.
    struct Region {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t width = 0;
        std::int64_t height = 0;
        bool operator==(const Region&) const = default;
    };

    // everywhere: the recogniser reads every picture whole, as a measure
    // of what the cheap look saves.
    explicit TesseractFrameAnalyzer(bool everywhere = false);
    ~TesseractFrameAnalyzer() override;

    // Throws EmbedderError::modelNotFound when tesseract has no English
    // data; errors of the face detector are passed on.
    FrameFeatures analyze(const Picture& picture) const override;

    // The lines above 0.4 confidence, joined by single spaces.
    static std::string keptText(const std::vector<TextLine>& lines);

    // The regions that may hold text, top to bottom: runs of sharp
    // side-to-side changes of brightness, as the strokes of letters make,
    // with a margin, the pieces of one line joined. None for a picture
    // without such strokes; the whole picture when they cover most of it.
    static std::vector<Region> textRegions(const Picture& picture);

private:
    class EnginePool;

    std::vector<TextLine> textLines(const Picture& picture, const std::vector<Region>& regions) const;

    bool everywhere_;
    std::unique_ptr<EnginePool> engines_;
};

} // namespace tarnix
