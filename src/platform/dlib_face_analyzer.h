#pragma once

#include <cstdint>
#include <string>

#include "media/face_analyzer.h"

namespace tarnix {

// Faces by dlib, each embedded by our own descriptor of a square crop
// around it, levelled by the eyes: the analyzer for a studio without a face
// model.
class DlibFaceAnalyzer : public FaceAnalyzer {
public:
    DlibFaceAnalyzer(double minimumHeight, double minimumQuality, std::int64_t cropSide, double cropScale)
        : minimumHeight_(minimumHeight), minimumQuality_(minimumQuality), cropSide_(cropSide), cropScale_(cropScale) {}

    std::string name() const override { return "dlib-facecrop-v1"; }
    double minimumHeight() const override { return minimumHeight_; }
    double minimumQuality() const override { return minimumQuality_; }
    std::vector<DetectedFace> faces(const Picture& picture) const override;
    // Reads dlib's landmark model.
    void warmUp() const override;

private:
    double minimumHeight_;
    double minimumQuality_;
    std::int64_t cropSide_;
    double cropScale_;
};

} // namespace tarnix
