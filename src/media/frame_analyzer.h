#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "domain/footage/picture.h"

namespace tarnix {

// The cheap features of one sampled frame that the query language filters on.
struct FrameFeatures {
    std::int64_t faces = 0;
    double largestFace = 0; // height of the tallest face box over the picture's; 0 without faces
    std::string text; // pieces joined by single spaces
    double luma = 0; // 0 black to 1 white
    double sharpness = 0; // mean absolute Laplacian, 0 flat

    bool operator==(const FrameFeatures&) const = default;
};

// Reads the features of a frame. Implementations must allow calls from
// several threads at once.
class FrameAnalyzer {
public:
    virtual ~FrameAnalyzer() = default;

    virtual FrameFeatures analyze(const Picture& picture) const = 0;
    // The size in pixels of the pictures the caller should hand in.
    virtual std::int64_t preferredSide() const { return 640; }
};

// Text read in a picture.
class TextReader {
public:
    virtual ~TextReader() = default;

    virtual std::string readText(const Picture& picture) const = 0;
};

struct LumaAndSharpness {
    double luma = 0;
    double sharpness = 0;
};

// Brightness and sharpness on the picture's luma at 192 pixels wide, so
// every frame costs the same whatever its size.
LumaAndSharpness measureLumaAndSharpness(const Picture& picture);

// Brightness and sharpness alone; never fails.
class BasicFrameAnalyzer : public FrameAnalyzer {
public:
    FrameFeatures analyze(const Picture& picture) const override;
};

// Brightness, sharpness and the text its reader finds; a failure of the
// reader is passed on.
class ReadingFrameAnalyzer : public FrameAnalyzer {
public:
    explicit ReadingFrameAnalyzer(std::unique_ptr<TextReader> reader) : reader_(std::move(reader)) {}

    FrameFeatures analyze(const Picture& picture) const override;
    std::int64_t preferredSide() const override { return 1280; }

private:
    std::unique_ptr<TextReader> reader_;
};

} // namespace tarnix
