#pragma once

#include <string>
#include <vector>

#include "media/frame_analyzer.h"

namespace tarnix {

// The features of a sampled frame: face boxes by dlib (found at the
// picture's own size), text lines by tesseract with its English data, and
// brightness and sharpness by the shared measure.
class TesseractFrameAnalyzer : public FrameAnalyzer {
public:
    struct TextLine {
        std::string text;
        float confidence = 0; // 0...1
    };

    // Throws EmbedderError::modelNotFound when tesseract has no English
    // data; errors of the face detector are passed on.
    FrameFeatures analyze(const Picture& picture) const override;

    // The lines above 0.4 confidence, joined by single spaces.
    static std::string keptText(const std::vector<TextLine>& lines);
};

} // namespace tarnix
