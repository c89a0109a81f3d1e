/*
 * Declares free functions that read and write studio-wide settings, each through the StudioStore
 * it is given, so nothing is cached here. Several getters answer an optional, and their callers
 * must handle the empty case.
 */
#pragma once

#include <optional>
#include <set>
#include <string>

#include "domain/base/id.h"
#include "store/studio_store.h"

namespace tarnix {

// Studio settings.
struct FaceCuts {
    // Either cut may be empty while the other holds a value.
    std::optional<float> match;
    std::optional<float> grouping;

    // Two empty cuts compare equal, while an empty one differs from a held 0.
    bool operator==(const FaceCuts&) const = default;
};

bool facesEnabled(StudioStore& store);
void setFacesEnabled(StudioStore& store, bool enabled);
// Leaving out `project` passes nullopt, so a caller that means one project must name it.
std::optional<std::string> speechLanguage(StudioStore& store, std::optional<ProjectID> project = std::nullopt);
void setSpeechLanguage(StudioStore& store, const std::optional<std::string>& language,
                       std::optional<ProjectID> project = std::nullopt);
// Unlike speechLanguage, this needs a project and always answers a string.
std::string effectiveSpeechLanguage(StudioStore& store, ProjectID project);
std::set<std::string> speechLanguagesInUse(StudioStore& store);
std::optional<std::string> audioInput(StudioStore& store);
void setAudioInput(StudioStore& store, const std::optional<std::string>& input);
FaceCuts faceCuts(StudioStore& store);
void setFaceCuts(StudioStore& store, const FaceCuts& cuts);
std::optional<std::string> facesCheckedModel(StudioStore& store);
void setFacesCheckedModel(StudioStore& store, const std::string& model);
bool askedPacks(StudioStore& store);
void markAskedPacks(StudioStore& store);
std::optional<bool> stacksOnIndex(StudioStore& store);
void setStacksOnIndex(StudioStore& store, bool on);
bool prepNotice(StudioStore& store);
void setPrepNotice(StudioStore& store, bool on);
bool indexingPaused(StudioStore& store);
void setIndexingPaused(StudioStore& store, bool paused);

} // namespace tarnix
