#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/face_analyzer.h"
#include "media/speaker_analyzer.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/speaker_turns.h"
#include "studio_fixture.h"
#include "unit_vectors.h"

namespace tarnix::testing {

// Analyzers that only have a name: the people code reads the model names,
// while the faces and turns are written straight to the store.
class NamedFaceAnalyzer final : public FaceAnalyzer {
public:
    explicit NamedFaceAnalyzer(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    double minimumHeight() const override { return 0; }
    double minimumQuality() const override { return 0; }
    std::vector<DetectedFace> faces(const Picture&) const override { return {}; }
    void warmUp() const override {}

private:
    std::string name_;
};

class NamedSpeakerAnalyzer final : public SpeakerAnalyzer {
public:
    std::string name() const override { return "voices-v1"; }
    std::int64_t frames() const override { return 1; }
    std::int64_t classes() const override { return 1; }
    std::vector<float> segment(const std::vector<float>&) const override { return {}; }
    std::vector<float> embedSpeaker(const std::vector<float>&, const std::vector<float>&) const override { return {}; }
    std::optional<SpeakerPLDA> plda() const override { return std::nullopt; }
};

inline StudioAdapters peopleAdapters(const std::string& faceModel) {
    StudioAdapters adapters = plainAdapters();
    adapters.faces = std::make_shared<NamedFaceAnalyzer>(faceModel);
    adapters.speakers = std::make_shared<NamedSpeakerAnalyzer>();
    return adapters;
}

// A studio with a face and a speaker analyzer, one project and helpers that
// write clips, shots, faces and turns.
struct PeopleStudio : ::testing::Test {
    explicit PeopleStudio(const std::string& faceModel = "dlib-facecrop-v1") : service(peopleAdapters(faceModel)) {
        quietLogs();
    }

    StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = addProject("Shoot");

    ProjectID addProject(const std::string& name) {
        StudioStore::Guard conn = store.connection();
        conn->run("INSERT INTO project (name, created_at) VALUES (?, 0)", {name});
        return ProjectID(conn->lastInsertRowId());
    }

    // A clip with `shots` shots of one second each from 0, its speaker stage
    // done.
    ClipID addClip(const std::string& path, std::size_t shots = 2) {
        const ClipID clip =
            tarnix::addClip(store, project, path, std::nullopt, MediaKind::video, std::nullopt).value().id;
        std::vector<NewShot> newShots;
        for (std::size_t i = 0; i < shots; ++i) {
            const auto start = static_cast<double>(i);
            newShots.push_back({{start, start + 1}, start, std::vector<float>(StudioStore::vectorValues)});
        }
        replaceShots(store, clip, newShots);
        updateSpeakerState(store, clip, IndexState::indexed);
        return clip;
    }

    std::vector<ShotID> shotsOf(ClipID clip) {
        std::vector<ShotID> ids;
        for (const Shot& shot : tarnix::shots(store, clip)) ids.push_back(shot.id);
        return ids;
    }

    // Faces at the given times, all of the analyzer's model.
    std::vector<FaceID> addFaces(ClipID clip, const std::vector<std::pair<double, std::vector<float>>>& faces) {
        std::vector<NewFace> newFaces;
        for (const auto& [time, embedding] : faces) newFaces.push_back({time, 0.4, 0.4, 0.2, 0.2, 0.8, embedding});
        replaceFaces(store, clip, studio.indexer.faces->name(), newFaces);
        std::vector<FaceID> ids;
        for (const Face& face : tarnix::faces(store, clip)) ids.push_back(face.id);
        return ids;
    }

    std::vector<SpeakerTurnID> addTurns(ClipID clip, const std::vector<NewTurn>& turns) {
        replaceSpeakerTurns(store, clip, "voices-v1", turns);
        std::vector<SpeakerTurnID> ids;
        for (const SpeakerTurn& turn : speakerTurns(store, clip)) ids.push_back(turn.id);
        return ids;
    }

    std::string attribute(const std::string& key, ShotID shot) {
        const auto texts = shotTexts(store, {key});
        const auto column = texts.find(key);
        if (column == texts.end() || !column->second.contains(shot)) return "(none)";
        return column->second.at(shot);
    }

    std::vector<std::string> timedActions() {
        service.queue.drain();
        StudioStore::Guard conn = store.connection();
        return conn->rows("SELECT action || ' ' || COALESCE(detail, '') FROM timing ORDER BY rowid", {},
                          [](const Statement& row) { return row.text(0); });
    }
};

} // namespace tarnix::testing
