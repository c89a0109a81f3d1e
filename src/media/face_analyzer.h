#pragma once

#include <string>
#include <vector>

#include "domain/footage/picture.h"

namespace tarnix {

// A face found in a picture. The box is in fractions of the picture, origin
// top left.
struct DetectedFace {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double quality = 0; // 0 to 1, higher is a better capture
    std::vector<float> embedding;

    bool operator==(const DetectedFace&) const = default;
};

// Finds faces and embeds them. Implementations must allow calls from
// several threads at once.
class FaceAnalyzer {
public:
    virtual ~FaceAnalyzer() = default;

    // The face model's identity, stored with every face embedding.
    virtual std::string name() const = 0;
    // The smallest face-box height reported, as a fraction of the picture's.
    virtual double minimumHeight() const = 0;
    virtual double minimumQuality() const = 0;
    virtual std::vector<DetectedFace> faces(const Picture& picture) const = 0;
    // Loads the model ahead of use; an analyzer without a model does nothing.
    virtual void warmUp() const = 0;
};

} // namespace tarnix
