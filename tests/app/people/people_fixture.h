#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/alert.h"
#include "app/people/people_flow.h"
#include "app/people/rules_flow.h"
#include "app/studio_on_thread.h"
#include "core/indexing/indexer.h"
#include "recording_people_host.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"
#include "support/patience.h"
#include "support/people_fixture.h"

namespace tarnix::testing {

// An indexed video clip of one-second shots in the project, its faces and
// speakers done unless told.
inline ClipID addPeopleClip(StudioOnThread& service, ProjectID project, const std::string& name, int shots = 2,
                            IndexState faces = IndexState::indexed) {
    return service.thread.run([&] {
        StudioStore& store = *service.store;
        const ClipID clip =
            tarnix::addClip(store, project, "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt)->id;
        std::vector<NewShot> made;
        for (int k = 0; k < shots; ++k)
            made.push_back({{double(k), k + 1.0}, k + 0.5, std::vector<float>(StudioStore::vectorValues)});
        replaceShots(store, clip, made);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        updateFaceState(store, clip, faces);
        updateSpeakerState(store, clip, IndexState::indexed);
        return clip;
    });
}

// Faces of the analyzer's model in the clip at the given embeddings, a
// second apart; every face of the clip comes back.
inline std::vector<FaceID> addClipFaces(StudioOnThread& service, ClipID clip,
                                        const std::vector<std::vector<float>>& embeddings) {
    return service.thread.run([&] {
        std::vector<NewFace> made;
        for (std::size_t k = 0; k < embeddings.size(); ++k)
            made.push_back({double(k) * 0.01, 0.4, 0.4, 0.2, 0.2, 0.8, embeddings[k]});
        replaceFaces(*service.store, clip, service.studio->indexer.faces->name(), made);
        std::vector<FaceID> ids;
        for (const Face& face : tarnix::faces(*service.store, clip)) ids.push_back(face.id);
        return ids;
    });
}

// The people and rules flows alone over a real studio with a face and a
// speaker analyzer and one project, current, their host recording. The
// questions the flows put are recorded and answered from a list (none left:
// closed without a choice), and the status line is recorded.
struct PeopleWindow {
    StudioOnThread service{peopleAdapters("dlib-facecrop-v1")};
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    RecordingPeopleHost host;
    PeopleFlow people{host, *service.link};
    RulesFlow rules{host, *service.link};

    std::vector<Alert> asked;
    std::vector<int> answers;
    std::vector<QString>& statuses = host.said;

    PeopleWindow() {
        const AlertHook answer = [this](const Alert& alert) {
            asked.push_back(alert);
            if (answers.empty()) return -1;
            const int given = answers.front();
            answers.erase(answers.begin());
            return given;
        };
        people.alert = answer;
        rules.alert = answer;
        host.project = service.thread.run([this] { return tarnix::projects(*service.store); }).front();
        host.window.resize(1200, 800);
        host.window.show();
        QApplication::processEvents();
    }

    // Work still queued on the studio thread ends before the flows go.
    ~PeopleWindow() {
        service.thread.run([] {});
    }

    template <class Work>
    auto run(Work work) {
        return service.thread.run([&] { return work(*service.studio, *service.store); });
    }

    // An indexed video clip of one-second shots, its faces and speakers
    // done unless told.
    ClipID addClip(const std::string& name, int shots = 2, IndexState faces = IndexState::indexed) {
        return addPeopleClip(service, project, name, shots, faces);
    }

    std::vector<FaceID> addFaces(ClipID clip, const std::vector<std::vector<float>>& embeddings) {
        return addClipFaces(service, clip, embeddings);
    }

    void settle() { service.drain(); }

    void setFacesOn(bool on) {
        run([&](Studio&, StudioStore& store) { tarnix::setFacesEnabled(store, on); });
    }
};

// Gives the window the keyboard, as a click on it would.
inline bool activate(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window, testing::patienceMs);
}

} // namespace tarnix::testing
