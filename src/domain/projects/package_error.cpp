/*
 * Builds the reasons a project package cannot be used through named factories, which pair each
 * case with its sentence, and compares two such errors by their case and names.
 */
#include "domain/projects/package_error.h"

#include <utility>

#include "domain/base/text.h"

namespace tarnix {

PackageError::PackageError(Case which, const std::string& sentence, std::string publisher, std::string machine)
    : Error(sentence), case_(which), publisher_(std::move(publisher)), machine_(std::move(machine)) {}

PackageError PackageError::publishedByOther(std::string publisher, std::string machine) {
    // The sentence names the publisher only: the machine's name means little to the reader.
    const std::string sentence = publisher + " published this project.";
    // The sentence has to be finished before this call, because both strings are moved from here
    // and publisher could no longer be relied on to hold the name.
    return PackageError(Case::publishedByOther, sentence, std::move(publisher), std::move(machine));
}

PackageError PackageError::empty() { return PackageError(Case::empty, "This package has no project in it."); }

PackageError PackageError::otherModel() {
    return PackageError(Case::otherModel,
                        "This project was indexed by a different version of Tarnix. Update Tarnix on both computers.");
}

// The sentence is left out because it follows from the case and the publisher.
bool PackageError::operator==(const PackageError& other) const {
    return case_ == other.case_ && canonicallyEqual(publisher_, other.publisher_) &&
           canonicallyEqual(machine_, other.machine_);
}

} // namespace tarnix
