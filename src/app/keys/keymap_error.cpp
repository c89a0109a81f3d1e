/*
 * Words each keymap fault twice: a plain sentence fixed at construction as what(), and a
 * developer's text built from the kind and ids on request.
 */
#include "app/keys/keymap_error.h"

#include "app/keys/key_action.h"

namespace tarnix {

namespace {

// The three kinds that break out of the switch share the general sentence at the end; an id
// without a known action reads "That key can't be changed."
std::string sentence(KeymapError::Kind kind, const std::string& id) {
    switch (kind) {
    case KeymapError::Kind::unknownPreset:
        return "That preset isn't available.";
    case KeymapError::Kind::fixed: {
        const KeyAction* action = KeyAction::byID(id);
        return (action ? action->title : std::string("That key")) + " can't be changed.";
    }
    case KeymapError::Kind::unknownAction:
    case KeymapError::Kind::badKey:
    case KeymapError::Kind::inheritanceLoop:
        break;
    }
    return "That key can't be used.";
}

} // namespace

// The base is initialized before the members, so sentence() reads id before it is moved into id_.
KeymapError::KeymapError(Kind kind, std::string id, std::string key)
    : std::runtime_error(sentence(kind, id)), kind_(kind), id_(std::move(id)), key_(std::move(key)) {}

std::string KeymapError::description() const {
    switch (kind_) {
    case Kind::unknownAction:
        return "no action called " + id_;
    case Kind::badKey:
        return key_ + " is not a key (for " + id_ + ")";
    case Kind::unknownPreset:
        return "no preset called " + id_;
    case Kind::inheritanceLoop:
        return "preset " + id_ + " inherits itself";
    case Kind::fixed:
        return id_ + " cannot be changed";
    }
    return id_;
}

} // namespace tarnix
