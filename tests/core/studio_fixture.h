/*
 * Builds a working studio for tests from a temporary folder, a real store, a loop queue and
 * minimal adapters. The batch size given to plainAdapters reaches the studio through the embedder.
 * Helpers set environment variables for a scope, silence log output and read back recent log
 * lines.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "media/composite_media_source.h"
#include "media/frame_analyzer.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// A tower-less embedder: the service only asks it for its batch size.
class BatchEmbedder final : public Embedder {
public:
    explicit BatchEmbedder(std::int64_t batch) : batch_(batch) {}

    std::int64_t dimension() const override { return 2; }
    std::string name() const override { return "batch"; }
    // At right angles to the text vector {1, 0}, so a picture and a text have a dot product of 0.
    std::vector<float> embedPicture(const Picture&) const override { return {0, 1}; }
    std::int64_t batchSize() const override { return batch_; }
    std::vector<float> embedText(std::string_view) const override { return {1, 0}; }
    void warmUp(EmbedderTower) const override {}

private:
    std::int64_t batch_;
};

inline StudioAdapters plainAdapters(std::int64_t batch = 1) {
    StudioAdapters adapters;
    adapters.embedder = std::make_shared<BatchEmbedder>(batch);
    adapters.media = std::make_shared<CompositeMediaSource>(std::vector<std::unique_ptr<MediaSource>>{});
    adapters.frames = std::make_shared<BasicFrameAnalyzer>();
    return adapters;
}

// A real studio in a temporary folder with the service on a plain loop.
struct StudioService {
    // The members are built in this order and destroyed in reverse. The studio uses the store and
    // the queue and the store lives in the folder, so the studio must stay last.
    TempDir dir;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    Studio studio{store, plainAdapters(), queue};
};

// Sets or clears an environment variable for one scope.
struct ScopedVariable {
    // Keeps only the pointer, so the name must outlive the guard; string literals do.
    const char* name;
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name(name) {
        // An empty string sets the variable to empty, which is different from nullopt, which
        // removes it.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() { ::unsetenv(name); }
};

// Turns off both outputs. Lines can still be read back through loggedIn, which the undo tests rely
// on.
inline void quietLogs() {
    LogSettings settings;
    settings.toStderr = false;
    settings.toSyslog = false;
    configureLogging(settings);
}

// Keeps the order of recentLogLines; the undo test takes the last entry as the newest.
inline std::vector<std::string> loggedIn(const std::string& category) {
    std::vector<std::string> messages;
    for (const LogLine& line : recentLogLines())
        if (line.category == category) messages.push_back(line.message);
    return messages;
}

} // namespace tarnix::testing
