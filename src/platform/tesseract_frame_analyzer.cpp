#include "platform/tesseract_frame_analyzer.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <tesseract/baseapi.h>

#include "media/embed/embedder_error.h"
#include "platform/dlib_face_finder.h"

namespace tarnix {

namespace {

// Tesseract engines are not safe to share between threads and cost a
// moment to start, so idle ones wait here for the next frame.
class EnginePool {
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
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
            throw EmbedderError::modelNotFound("eng.traineddata");
        // Text in frames lies anywhere, in small pieces.
        engine->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
        engine->SetVariable("debug_file", "/dev/null");
        return engine;
    }

    void giveBack(Engine engine) {
        engine->Clear();
        const std::lock_guard guard(lock_);
        idle_.push_back(std::move(engine));
    }

private:
    std::mutex lock_;
    std::vector<Engine> idle_;
};

EnginePool& engines() {
    static EnginePool pool;
    return pool;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

std::vector<TesseractFrameAnalyzer::TextLine> textLines(const Picture& picture) {
    std::vector<TesseractFrameAnalyzer::TextLine> lines;
    if (picture.width() < 1 || picture.height() < 1) return lines;
    EnginePool::Engine engine = engines().take();
    engine->SetImage(picture.rgba().data(), static_cast<int>(picture.width()), static_cast<int>(picture.height()), 4,
                     static_cast<int>(picture.width() * 4));
    engine->SetSourceResolution(96);
    if (engine->Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
        if (it) do {
                const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (text == nullptr) continue;
                std::string line = trimmed(text.get());
                if (!line.empty()) lines.push_back({std::move(line), it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
            } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engines().giveBack(std::move(engine));
    return lines;
}

} // namespace

FrameFeatures TesseractFrameAnalyzer::analyze(const Picture& picture) const {
    FrameFeatures features;
    for (const FoundFace& face : DlibFaceFinder::boxes(picture)) {
        ++features.faces;
        features.largestFace = std::max(features.largestFace, face.height / static_cast<double>(picture.height()));
    }
    features.text = keptText(textLines(picture));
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
