/*
 * Turns a package role into its text and back, and compares and hashes records under one rule, so
 * that equal records get equal hashes.
 */
#include "domain/projects/package_record.h"
#include "domain/base/closed_set.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(PackageRecord::Role role) {
    switch (role) {
    case PackageRecord::Role::published:
        return "published";
    case PackageRecord::Role::copied:
        return "copied";
    }
    // Reached only by a value outside the enum, since both roles return above.
    return "copied";
}

// The candidates come from allPackageRoles, so a new role has to be added there as well as in
// toText.
std::optional<PackageRecord::Role> packageRoleFromText(std::string_view text) {
    return caseFromText(allPackageRoles, text);
}

bool PackageRecord::operator==(const PackageRecord& other) const {
    return project == other.project && canonicallyEqual(path, other.path) && role == other.role &&
           canonicallyEqual(publisher, other.publisher) && canonicallyEqual(machine, other.machine) &&
           publishedAt == other.publishedAt && clips == other.clips;
}

} // namespace tarnix

// Whatever operator== compares canonically is hashed canonically here. A plain string hash of path
// could separate two records that compare equal.
std::size_t std::hash<tarnix::PackageRecord>::operator()(const tarnix::PackageRecord& record) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ProjectID>{}(record.project);
    hashCombine(seed, canonicalHash(record.path));
    hashCombine(seed, std::hash<std::string_view>{}(toText(record.role)));
    hashCombine(seed, canonicalHash(record.publisher));
    hashCombine(seed, canonicalHash(record.machine));
    hashCombine(seed, std::hash<Date>{}(record.publishedAt));
    hashCombine(seed, std::hash<std::int64_t>{}(record.clips));
    return seed;
}
