#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "domain/base/log.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// Column 0 of the first row as text: "null" for NULL, "no row" for none.
inline std::string firstText(Connection& conn, const std::string& query, const std::vector<Value>& values = {}) {
    Statement statement = conn.prepare(query);
    statement.bind(values);
    return statement.step() ? (statement.isNull(0) ? "null" : statement.text(0)) : "no row";
}

// A studio in a temporary folder, plus a second connection on the same file
// for setting up rows and reading columns the store does not return.
struct StudioFixture {
    TempDir dir;
    std::filesystem::path path = dir / "Test.tarnixstudio" / "Studio.sqlite";
    std::unique_ptr<StudioStore> store = std::make_unique<StudioStore>(path);
    std::unique_ptr<Connection> sql = std::make_unique<Connection>(path.string());

    ProjectID addProject(const std::string& name = "Shoot") {
        sql->run("INSERT INTO project (name, created_at) VALUES (?, 0)", {name});
        return ProjectID(sql->lastInsertRowId());
    }

    ClipID addClip(ProjectID project, const std::string& path) {
        return tarnix::addClip(*store, project, path, std::nullopt, MediaKind::video, std::nullopt).value().id;
    }

    // The clip's shots become `count` shots of one second each from 0.
    std::vector<ShotID> addShots(ClipID clip, std::size_t count) {
        std::vector<NewShot> shots;
        for (std::size_t i = 0; i < count; ++i) {
            const auto start = static_cast<double>(i);
            shots.push_back({{start, start + 1}, start, std::vector<float>(StudioStore::vectorValues)});
        }
        std::vector<ShotID> ids;
        for (const Shot& shot : replaceShots(*store, clip, shots)) ids.push_back(shot.id);
        return ids;
    }

    // Forked processes must start with no SQLite connection of the parent.
    void close() {
        sql.reset();
        store.reset();
    }

    std::string text(const std::string& query, const std::vector<Value>& values = {}) {
        return firstText(*sql, query, values);
    }
};

// Waits, a minute at most, until a thread holding the store waits on
// another connection's lock; answers whether one does.
inline bool awaitWaitingForLock(const StudioStore& store) {
    const auto givenUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (store.waitingForLock() == std::chrono::steady_clock::duration::zero() &&
           std::chrono::steady_clock::now() < givenUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return store.waitingForLock() > std::chrono::steady_clock::duration::zero();
}

} // namespace tarnix::testing
