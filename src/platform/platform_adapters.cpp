/*
 * Builds the concrete adapters behind the media interfaces and settles what happens when a model
 * is missing. The model-backed factories try to load from the given models folder, passing on a
 * ModelHome when a home folder is given. When that yields nothing, faces and pictures fall back to
 * a built-in method, while speakers, sentences and the reranker come back as null. Callers own the
 * adapters they receive; the ModelHome objects stay shared across the process.
 */
#include "platform/platform_adapters.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "domain/base/log.h"
#include "media/embed/resource_bundle.h"
#include "platform/alsa_voice_dictation.h"
#include "platform/curl_report_poster.h"
#include "platform/dlib_face_analyzer.h"
#include "platform/ffmpeg_media_source.h"
#include "platform/jpeg_sequence_encoder.h"
#include "platform/model_home.h"
#include "platform/picture_descriptor_embedder.h"
#include "platform/pocket_sphinx_audio_analyzer.h"
#include "platform/still_image_media_source.h"
#include "platform/tesseract_frame_analyzer.h"
#include "platform/torch_embedder.h"
#include "platform/torch_face_analyzer.h"
#include "platform/torch_sentence_embedder.h"
#include "platform/torch_speaker_analyzer.h"

namespace tarnix::Platform {

namespace {

namespace fs = std::filesystem;

// The face constants of the models and of the dlib stand-in alike, so that
// a studio finds the same faces whichever analyzer it gets.
constexpr double minimumFaceHeight = 0.08;
constexpr double minimumFaceQuality = 0.25;
// The crop side and scale go to the dlib analyzer only; the Torch one is given just the two
// minimums above.
constexpr std::int64_t faceCropSide = 160;
constexpr double faceCropScale = 1.6;

// In days, counted by removeStale from when a copy was last handed out.
constexpr double keptCopyDays = 30;

// The pointer is borrowed from ModelHome::shared, so nobody who receives it may delete it. Null
// stands for loading without kept copies.
ModelHome* homeOf(const std::optional<fs::path>& folder) { return folder ? &ModelHome::shared(*folder) : nullptr; }

// The length of a std::array is part of its type, so the template lets name lists of different
// lengths share this one conversion.
template <std::size_t count>
std::optional<TorchEmbedder::ModelPair> modelPair(const std::array<std::string_view, count>& names,
                                                  const fs::path& folder) {
    return TorchEmbedder::modelPair({names.begin(), names.end()}, folder);
}

// The user's real home folder when HOME is unset or not absolute.
fs::path homeFolder() {
    // An empty HOME is not an absolute path either, so it also leads to the user database.
    const char* home = std::getenv("HOME");
    if (home != nullptr && fs::path(home).is_absolute()) return home;
    // getpwuid returns null when it finds no entry, and its result lies in storage that a later
    // call may overwrite, so the folder is copied into a path at once. The root folder is the last
    // resort.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path("/");
}

} // namespace

fs::path modelsFolder() { return resourceBundle() / "models"; }

fs::path modelHomeFolder() {
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME=/data the result is /data/tarnix/Models. With it unset and
    // HOME=/home/user it is /home/user/.local/share/tarnix/Models.
    const fs::path base =
        data != nullptr && fs::path(data).is_absolute() ? fs::path(data) : homeFolder() / ".local" / "share";
    return base / "tarnix" / "Models";
}

std::vector<std::unique_ptr<MediaSource>> mediaSource() {
    // Filled by push_back because an initializer list would have to copy its elements, and a
    // unique_ptr cannot be copied.
    std::vector<std::unique_ptr<MediaSource>> sources;
    sources.push_back(std::make_unique<FFmpegMediaSource>());
    sources.push_back(std::make_unique<StillImageMediaSource>());
    return sources;
}

std::unique_ptr<FrameEncoder> frameEncoder() { return std::make_unique<JpegSequenceEncoder>(); }

std::unique_ptr<FrameAnalyzer> frameAnalyzer() { return std::make_unique<TesseractFrameAnalyzer>(); }

std::unique_ptr<AudioAnalyzer> audioAnalyzer() {
    // The analyzer and the dictation below are each given a SpeechLocales of their own, built from
    // the same default folders.
    return std::make_unique<PocketSphinxAudioAnalyzer>(SpeechLocales(SpeechLocales::defaultModelFolders()));
}

std::unique_ptr<ReportPoster> reportPoster() { return std::make_unique<CurlReportPoster>(); }

std::unique_ptr<VoiceDictation> voiceDictation() {
    return std::make_unique<AlsaVoiceDictation>(SpeechLocales(SpeechLocales::defaultModelFolders()));
}

std::unique_ptr<FaceAnalyzer> faceAnalyzer(const std::optional<fs::path>& modelsFolder,
                                           const std::optional<fs::path>& modelHome) {
    // Here modelsFolder is the parameter, which hides the function of that name: an empty value
    // means no models, not the default folder. A null from load falls through to dlib, while an
    // exception from it goes to the caller.
    if (modelsFolder) {
        if (auto analyzer =
                TorchFaceAnalyzer::load(*modelsFolder, homeOf(modelHome), minimumFaceHeight, minimumFaceQuality))
            return analyzer;
    }
    return std::make_unique<DlibFaceAnalyzer>(minimumFaceHeight, minimumFaceQuality, faceCropSide, faceCropScale);
}

std::unique_ptr<SpeakerAnalyzer> speakerAnalyzer(const std::optional<fs::path>& modelsFolder,
                                                 const std::optional<fs::path>& modelHome) {
    // Both a missing folder and a load that gives null end in the notice below, and null is a
    // valid result that callers must check for.
    std::unique_ptr<SpeakerAnalyzer> analyzer =
        modelsFolder ? TorchSpeakerAnalyzer::load(*modelsFolder, homeOf(modelHome)) : nullptr;
    if (!analyzer)
        modelsLog().notice("speaker analyzer: none, as no speaker model files could be loaded; clips are indexed "
                           "without telling their speakers apart");
    return analyzer;
}

std::unique_ptr<TextEmbedder> sentenceEmbedder(const std::optional<fs::path>& modelsFolder,
                                               const std::optional<fs::path>& modelHome) {
    // Unlike the speaker analyzer, this one says nothing in the log here when it returns null.
    if (!modelsFolder) return nullptr;
    return TorchSentenceEmbedder::load(*modelsFolder, "en", homeOf(modelHome));
}

std::unique_ptr<Embedder> sigLIPEmbedder(const fs::path& modelsFolder, const std::optional<fs::path>& modelHome) {
    const std::optional<TorchEmbedder::ModelPair> pair = modelPair(TorchEmbedder::sigLIPNames, modelsFolder);
    // A missing pair returns before homeOf is called, so no ModelHome is looked up for it. An
    // exception from the constructor below is left to the caller, which imageTextEmbedder relies
    // on to tell a broken model from an absent one.
    if (!pair) return nullptr;
    return std::make_unique<TorchEmbedder>(*pair, homeOf(modelHome));
}

std::unique_ptr<Embedder> peCoreEmbedder(const fs::path& modelsFolder, const std::optional<fs::path>& modelHome) {
    const std::optional<TorchEmbedder::ModelPair> pair = modelPair(TorchEmbedder::peCoreNames, modelsFolder);
    if (!pair) return nullptr;
    // The reranker is optional, so a failure to build it becomes a logged null here, where
    // sigLIPEmbedder lets the same kind of error through.
    try {
        return std::make_unique<TorchEmbedder>(*pair, homeOf(modelHome));
    } catch (const std::exception& error) {
        // libtorch's messages go on with its stack, one frame a line.
        const std::string_view message = error.what();
        // Only the first line is logged. Without a line break find gives npos, and substr then
        // keeps the whole message.
        modelsLog().error("the reranker " + std::string(TorchEmbedder::peCoreNames.front()) +
                          " cannot be loaded, going without: " + std::string(message.substr(0, message.find('\n'))));
        return nullptr;
    }
}

std::unique_ptr<Embedder> imageTextEmbedder(const fs::path& modelsFolder, const std::optional<fs::path>& modelHome) {
    std::unique_ptr<Embedder> embedder = sigLIPEmbedder(modelsFolder, modelHome);
    // Null means only that the pair is missing. A pair that is there but cannot be built has
    // already thrown, so it never reaches the fallback below.
    if (embedder) {
        modelsLog().info("image and text embedder: " + embedder->name());
        return embedder;
    }
    modelsLog().notice("image and text embedder: the built-in " + std::string(PictureDescriptorEmbedder::modelName) +
                       ", as " + modelsFolder.string() + " holds no " +
                       std::string(TorchEmbedder::sigLIPNames.front()) +
                       " pair; text-to-picture search needs those model files");
    return std::make_unique<PictureDescriptorEmbedder>();
}

void sweepModelHome(const fs::path& modelHome) {
    // The time comes from the file clock, whose epoch may differ from the system clock's, so that
    // it can be compared with the modification times of files.
    ModelHome::shared(modelHome).removeStale(fs::file_time_type::clock::now(), keptCopyDays);
}

} // namespace tarnix::Platform
