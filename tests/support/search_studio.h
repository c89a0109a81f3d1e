#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/studio/studio.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"
#include "media/embed/embedder.h"
#include "shot_ids.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "studio_fixture.h"

namespace tarnix::testing {

// A vector along one axis of the word embedder: the query vector of its word.
inline std::vector<float> along(std::size_t axis, float length = 1) {
    std::vector<float> vector(StudioStore::vectorValues, 0.0f);
    vector[axis] = length;
    return vector;
}

// A studio whose text tower embeds "beach", "dog" and "hello" on axes 0 to 2,
// with one project in search.
struct SearchStudio {
    static StudioAdapters adapters(std::shared_ptr<Embedder> embedder) {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.embedder = std::move(embedder);
        return adapters;
    }

    // Axis 0 is "beach", 1 "dog", 2 "hello".
    std::shared_ptr<WordEmbedder> words =
        std::make_shared<WordEmbedder>(std::vector<std::string>{"beach", "dog", "hello"});
    StudioService service{adapters(words)};

    SearchStudio() = default;
    // The same studio with another picture tower.
    explicit SearchStudio(std::shared_ptr<Embedder> tower) : service{adapters(std::move(tower))} {}

    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;
    SearchScope scope{SearchScope::Project{project}};

    // An indexed clip with one shot of one second per vector.
    std::vector<ShotID> addClip(const std::string& name, const std::vector<std::vector<float>>& vectors,
                                const std::optional<std::string>& camera = std::nullopt) {
        const ClipID clip =
            tarnix::addClip(store, project, "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt)
                .value()
                .id;
        updateClipProbe(store, clip, 100, 25, 1920, 1080, MediaKind::video, true, camera, std::nullopt);
        std::vector<NewShot> shots;
        for (std::size_t k = 0; k < vectors.size(); ++k)
            shots.push_back({{static_cast<double>(k), k + 1.0}, static_cast<double>(k), vectors[k]});
        std::vector<ShotID> ids;
        for (const Shot& shot : replaceShots(store, clip, shots)) ids.push_back(shot.id);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return ids;
    }
};

} // namespace tarnix::testing
