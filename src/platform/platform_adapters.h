#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "media/audio_analyzer.h"
#include "media/embed/embedder.h"
#include "media/embed/text_embedder.h"
#include "media/face_analyzer.h"
#include "media/frame_analyzer.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "media/report_poster.h"
#include "media/speaker_analyzer.h"
#include "media/voice_dictation.h"

namespace tarnix {

// The one place that chooses the adapters of this computer and decides what
// stands in for a missing model. The application calls these once at launch
// and hands the results to the studio service, which sees only the media
// interfaces. A model home folder given to any of them means its one
// ModelHome::shared object; without one, models load without kept copies.
namespace Platform {

// <resources>/models, where the model files that come with Tarnix lie.
std::filesystem::path modelsFolder();
// $XDG_DATA_HOME/tarnix/Models (else ~/.local/share/tarnix/Models): the kept
// copies of the models, between launches.
std::filesystem::path modelHomeFolder();

// The video and audio source first, then the still source; the application
// wraps them in one CompositeMediaSource.
std::vector<std::unique_ptr<MediaSource>> mediaSource();
std::unique_ptr<FrameEncoder> frameEncoder();
std::unique_ptr<FrameAnalyzer> frameAnalyzer();
std::unique_ptr<AudioAnalyzer> audioAnalyzer();
std::unique_ptr<VoiceDictation> voiceDictation();
std::unique_ptr<ReportPoster> reportPoster();

// The face model's analyzer ("sface-2021dec") when the models folder holds
// one, else faces by dlib with our own descriptor ("dlib-facecrop-v1");
// never null.
std::unique_ptr<FaceAnalyzer> faceAnalyzer(const std::optional<std::filesystem::path>& modelsFolder,
                                           const std::optional<std::filesystem::path>& modelHome);
// Null without a models folder or its speaker models.
std::unique_ptr<SpeakerAnalyzer> speakerAnalyzer(const std::optional<std::filesystem::path>& modelsFolder,
                                                 const std::optional<std::filesystem::path>& modelHome);
// English sentence vectors; null without a models folder or its model.
std::unique_ptr<TextEmbedder> sentenceEmbedder(const std::optional<std::filesystem::path>& modelsFolder,
                                               const std::optional<std::filesystem::path>& modelHome);

// The SigLIP pair; null when the folder lacks either of its towers. An error
// of building the embedder is thrown.
std::unique_ptr<Embedder> sigLIPEmbedder(const std::filesystem::path& modelsFolder,
                                         const std::optional<std::filesystem::path>& modelHome);
// The PE-Core pair, the reranker; null when it is missing or cannot be
// built. Never fails.
std::unique_ptr<Embedder> peCoreEmbedder(const std::filesystem::path& modelsFolder,
                                         const std::optional<std::filesystem::path>& modelHome);
// The studio's image/text embedder: the SigLIP pair, else the built-in
// picture descriptor, whose texts match nothing. Logs which one it gives.
// An error of building the SigLIP embedder is thrown: a damaged model must
// not quietly index a studio with the lesser descriptor.
std::unique_ptr<Embedder> imageTextEmbedder(const std::filesystem::path& modelsFolder,
                                            const std::optional<std::filesystem::path>& modelHome);

// Deletes ".partial" leftovers older than a day and kept copies not handed
// out for more than 30 days. Never fails.
void sweepModelHome(const std::filesystem::path& modelHome);

} // namespace Platform

} // namespace tarnix
