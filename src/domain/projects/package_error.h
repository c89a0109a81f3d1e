#pragma once

#include <string>

#include "domain/base/error.h"

namespace tarnix {

// Why a project package cannot be used; what() is the sentence shown.
class PackageError : public Error {
public:
    enum class Case { publishedByOther, empty, otherModel };

    // The package at the chosen place was published by someone else.
    static PackageError publishedByOther(std::string publisher, std::string machine);
    // The package holds no project.
    static PackageError empty();
    // The package was indexed with other models than this studio's.
    static PackageError otherModel();

    Case which() const { return case_; }
    // Set for publishedByOther only.
    const std::string& publisher() const { return publisher_; }
    const std::string& machine() const { return machine_; }

    bool operator==(const PackageError& other) const;

private:
    PackageError(Case which, const std::string& sentence, std::string publisher = {}, std::string machine = {});

    Case case_;
    std::string publisher_;
    std::string machine_;
};

} // namespace tarnix
