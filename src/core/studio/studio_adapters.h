#pragma once

#include <memory>

namespace tarnix {

class AudioAnalyzer;
class Embedder;
class FaceAnalyzer;
class FrameAnalyzer;
class FrameEncoder;
class MediaSource;
class ReportPoster;
class SpeakerAnalyzer;
class TextEmbedder;
class VoiceDictation;
class VolumeSource;

// The adapters chosen at launch. The analyzers are shared because the
// indexer's threads hold them too; the optional ones may be absent, and the
// work that needs one is then skipped.
struct StudioAdapters {
    std::shared_ptr<const Embedder> embedder;
    std::shared_ptr<const MediaSource> media;
    std::shared_ptr<const FrameAnalyzer> frames;
    std::shared_ptr<const AudioAnalyzer> audio;
    std::shared_ptr<const FaceAnalyzer> faces;
    std::shared_ptr<const SpeakerAnalyzer> speakers;
    std::shared_ptr<const Embedder> reranker;
    std::shared_ptr<const TextEmbedder> sentences;
    std::shared_ptr<VoiceDictation> dictation;
    std::shared_ptr<const FrameEncoder> encoder;
    // The computer's own mounts when absent.
    std::shared_ptr<const VolumeSource> volumes;
    // Reports go nowhere without one.
    std::shared_ptr<const ReportPoster> poster;
};

} // namespace tarnix
