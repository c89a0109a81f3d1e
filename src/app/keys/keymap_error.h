#pragma once

#include <stdexcept>
#include <string>

namespace tarnix {

// The first fault met while resolving a keymap. what() is the sentence the
// user is shown; description() the developer's text.
class KeymapError : public std::runtime_error {
public:
    enum class Kind { unknownAction, badKey, unknownPreset, inheritanceLoop, fixed };

    static KeymapError unknownAction(std::string id) { return {Kind::unknownAction, std::move(id), {}}; }
    // The action is "largeStep" for an unreadable large step.
    static KeymapError badKey(std::string action, std::string key) {
        return {Kind::badKey, std::move(action), std::move(key)};
    }
    static KeymapError unknownPreset(std::string id) { return {Kind::unknownPreset, std::move(id), {}}; }
    static KeymapError inheritanceLoop(std::string id) { return {Kind::inheritanceLoop, std::move(id), {}}; }
    static KeymapError fixed(std::string id) { return {Kind::fixed, std::move(id), {}}; }

    Kind kind() const { return kind_; }
    // The action or preset id.
    const std::string& id() const { return id_; }
    // The unreadable text of badKey; empty otherwise.
    const std::string& key() const { return key_; }
    std::string description() const;
    std::string userText() const { return what(); }

    bool operator==(const KeymapError& other) const {
        return kind_ == other.kind_ && id_ == other.id_ && key_ == other.key_;
    }

private:
    KeymapError(Kind kind, std::string id, std::string key);

    Kind kind_;
    std::string id_;
    std::string key_;
};

} // namespace tarnix
