/*
 * Gives each case of a studio error its fixed phrase, which the constructor passes to the base
 * class while keeping the case for comparison.
 */
#include "core/studio/studio_error.h"

#include <string>

namespace tarnix {

StudioError::StudioError(Case which) : Error(std::string(message(which))), case_(which) {}

// Static, so the constructor can call it before the object exists. The views point at string
// literals and stay valid for the whole run.
std::string_view StudioError::message(Case which) {
    switch (which) {
    case Case::incompleteLabel:
        return "a label needs a name and a description";
    case Case::duplicateLabel:
        return "that name is already in the category";
    case Case::invalidPersonName:
        return "a person needs a name";
    case Case::emptyRange:
        return "the out point has to come after the in point, inside the clip";
    case Case::savedSearchNeedsName:
        return "a saved search needs a name";
    case Case::duplicateSavedSearch:
        return "a saved search already has that name";
    case Case::savedSearchNeedsQuery:
        return "there is no search to save";
    case Case::momentNeedsName:
        return "a moment needs a name";
    case Case::unknownMoment:
        return "this project has no such moment";
    case Case::shotNotInProject:
        return "that shot is not in this select's project";
    case Case::keepNeedsStack:
        return "keeping a shot needs a stack to keep it to";
    case Case::unknownShot:
        return "the studio has no such shot";
    }
    // Reached only by a value outside the listed cases; with no default label, compilers can warn
    // when a new case lacks its phrase.
    return {};
}

} // namespace tarnix
