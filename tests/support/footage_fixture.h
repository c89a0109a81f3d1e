#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/footage/add_media.h"
#include "core/footage/reachability.h"
#include "core/indexing/indexer.h"
#include "core/service/resume_indexing.h"
#include "core/studio/volume_identity.h"
#include "media/media_source.h"
#include "store/studio_store.h"
#include "studio_fixture.h"
#include "support/fake_audio_analyzer.h"
#include "support/fake_embedder.h"
#include "support/fake_media_source.h"

namespace tarnix::testing {

// Reads the files of its extensions by name alone: kind from the
// extension, the recording date from a table, no pictures.
class ExtensionMediaSource final : public testing::FakeMediaSource {
public:
    explicit ExtensionMediaSource(std::set<std::string> extensions) : FakeMediaSource(std::move(extensions)) {}

    std::map<std::filesystem::path, Date> recorded;

    MediaKind kind(const std::filesystem::path& file) const override {
        return lowercasedExtension(file) == "wav" ? MediaKind::audio : MediaKind::video;
    }
    ClipProbe probe(const std::filesystem::path& file) const override {
        ClipProbe probe;
        if (auto found = recorded.find(file); found != recorded.end()) probe.recordedAt = found->second;
        return probe;
    }
};

// A fixed table of mounted volumes in place of this computer's.
class FixedVolumes final : public VolumeSource {
public:
    std::vector<MountedVolume> table;

    std::vector<MountedVolume> volumes() const override { return table; }
};

inline MountedVolume volumeAt(const std::string& mount, const std::string& uuid, bool hidden = false) {
    const std::string name = mount == "/" ? "Startup Disk" : std::filesystem::path(mount).filename().string();
    return MountedVolume{VolumeIdentity{uuid, name, mount, std::nullopt, true}, hidden};
}

// Adapters whose indexer reads what the media source makes of the files, on
// the startup disk alone: pictures given no words, sound heard as quiet.
inline StudioAdapters indexingAdapters(std::shared_ptr<MediaSource> media) {
    StudioAdapters made = plainAdapters();
    made.media = std::move(media);
    made.embedder = std::make_shared<WordlessEmbedder>(StudioStore::vectorValues);
    made.audio = std::make_shared<QuietAudio>();
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->table = {volumeAt("/", "root-uuid")};
    made.volumes = volumes;
    return made;
}

// The ways the studio comes to look at a clip's file again: a relaunch, a
// relink, the drive's return and the folder added again.
enum class LookRoad { relaunch, relink, driveBack, addedAgain };

inline void lookAgainBy(Studio& studio, LookRoad road, const std::filesystem::path& folder, ProjectID project) {
    switch (road) {
    case LookRoad::relaunch:
        forgetReachability(studio);
        resumeIndexing(studio);
        break;
    case LookRoad::relink:
        relink(studio, folder);
        break;
    case LookRoad::driveBack:
        volumesChanged(studio);
        break;
    case LookRoad::addedAgain:
        EXPECT_TRUE(addMedia(studio, {folder}, project).empty());
        break;
    }
}

// A studio whose media source reads mov and mp4 and whose only volume is
// the startup disk.
struct FootageService {
    explicit FootageService(IndexerOptions indexing = {})
        : media(std::make_shared<ExtensionMediaSource>(std::set<std::string>{"mov", "mp4"})),
          volumes(std::make_shared<FixedVolumes>()), service(adapters(), std::move(indexing)) {
        volumes->table = {volumeAt("/", "root-uuid")};
        // The tests read what adding media queues: no pump may take it first.
        studio().indexer.withState([](Indexer::State& state) {
            state.visualRunning = state.audioRunning = state.faceRunning = state.proxyRunning = true;
        });
    }

    std::shared_ptr<ExtensionMediaSource> media;
    std::shared_ptr<FixedVolumes> volumes;
    StudioService service;
    Studio& studio() { return service.studio; }
    StudioStore& store() { return *service.store; }

private:
    StudioAdapters adapters() {
        StudioAdapters made = plainAdapters();
        made.media = media;
        made.volumes = volumes;
        return made;
    }
};

// Whether a line logged under "commands" after the first `skip` of them
// starts with the prefix.
inline bool commandLoggedSince(std::size_t skip, const std::string& prefix) {
    const std::vector<std::string> lines = loggedIn("commands");
    for (std::size_t i = skip; i < lines.size(); ++i)
        if (lines[i].starts_with(prefix)) return true;
    return false;
}

// A tiny movie made with the ffmpeg command.
inline std::filesystem::path makeMovie(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=gray:s=16x16:d=0.1 "
                                "-c:v mpeg4 -f mp4 '" +
                                file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
}

inline std::filesystem::path writeFile(const std::filesystem::path& file, const std::string& text = "x") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return file;
}

} // namespace tarnix::testing
