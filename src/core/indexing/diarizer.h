#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/indexing/fbank.h"
#include "media/speaker_analyzer.h"

namespace tarnix {

// How the diarizer splits a clip and joins what it finds.
struct DiarizationOptions {
    // Seconds between the starts of consecutive analysis windows.
    double step = 1.0;
    // Share of a window's frames a local speaker must speak alone in for its
    // embedding to be preferred for clustering.
    double minActiveRatio = 0.2;
    // Largest distance between centroids that still merges (without PLDA).
    float clusterThreshold = 0.7045655f;
    // Clusters below this size join a larger one (without PLDA).
    std::int64_t minClusterSize = 12;
    // Most embeddings that take part in clustering.
    std::int64_t trainingLimit = 2000;
    // Largest gap in seconds across which two turns of one speaker join.
    double mergeGap = 0.0;
    // Shortest turn kept, in seconds, measured after joining.
    double minTurn = 0.0;

    // What the indexer's speaker stage runs with.
    static DiarizationOptions speakerStage() {
        DiarizationOptions options;
        options.mergeGap = 0.5;
        options.minTurn = 0.3;
        return options;
    }

    bool operator==(const DiarizationOptions&) const = default;
};

// Tells who speaks when inside one clip of 16 kHz mono samples: a
// segmentation model finds up to three local speakers in overlapping
// windows, their voices are embedded and clustered, and the clusters'
// frames become turns numbered by first appearance. Holds nothing between
// calls; the analyzer is called one window after another on the caller's
// thread.
class Diarizer {
public:
    // One window's analysis.
    struct Window {
        std::int64_t start = 0; // first sample in the clip
        // frames × 3 flags, frame after frame: local speaker j in frame f at 3f + j.
        std::vector<std::uint8_t> active;
        // Unit length; absent for a silent speaker or a non-finite embedding.
        std::array<std::optional<std::vector<float>>, 3> vectors;
        // The model's own embeddings, absent in the same cases.
        std::array<std::optional<std::vector<float>>, 3> raw;
        // Frames in which each local speaker is the only one active.
        std::array<std::int64_t, 3> clean{};
    };

    // A stretch of one cluster's speech, in seconds.
    struct Turn {
        double start = 0;
        double end = 0;
        std::int64_t cluster = 0;

        bool operator==(const Turn&) const = default;
    };

    explicit Diarizer(std::shared_ptr<const SpeakerAnalyzer> analyzer, DiarizationOptions options = {});

    // Turns ordered by start; an error of the analyzer ends the whole call,
    // and so does a stop request, at the next window, with
    // std::errc::operation_canceled.
    std::vector<DiarizedTurn> diarize(const std::vector<float>& samples, std::stop_token stop = {}) const;

    // The local speakers of each frame, from frames × classes scores.
    static std::vector<std::uint8_t> activity(const std::vector<float>& scores, std::int64_t frames,
                                              std::int64_t classes);
    // Clusters the windows' voices and builds the turns of a clip of this
    // many samples (without padding).
    std::vector<DiarizedTurn> turns(const std::vector<Window>& windows, std::int64_t sampleCount) const;
    // Joins each cluster's turns across gaps up to mergeGap, then drops those
    // shorter than minTurn; the result is ordered by start.
    std::vector<Turn> mergeTurns(std::vector<Turn> turns) const;

    const std::shared_ptr<const SpeakerAnalyzer> analyzer;
    const DiarizationOptions options;
    const Fbank fbank;

private:
    struct Item {
        std::vector<float> vector;
        std::vector<float> raw;
    };

    std::vector<Item> trainingSet(const std::vector<Window>& windows) const;
    std::vector<std::vector<float>> centroids(const std::vector<Item>& items) const;
    static std::vector<std::vector<float>> pldaCentroids(const std::vector<Item>& items, const SpeakerPLDA& plda);
};

// Agglomerative clustering by centroid linkage (UPGMC): the two clusters
// whose centroids lie closest merge while they lie at most threshold apart
// (Euclidean), then groups smaller than minClusterSize join the larger one
// whose unit centroid is nearest by dot product (all become one when none
// is larger). One label per vector, numbered by first appearance.
std::vector<std::int64_t> agglomerate(const std::vector<std::vector<float>>& vectors, std::int64_t minClusterSize,
                                      float threshold);

} // namespace tarnix
