#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

// A named person with the counts the people pages show; the store fills the
// counts when it lists people.
struct Person {
    PersonID id;
    std::string name; // as the user typed it
    Date createdAt;
    std::int64_t confirmed = 0; // faces assigned by the user
    std::int64_t inferred = 0; // faces assigned by the matcher
    std::int64_t voicesConfirmed = 0; // speaker turns assigned by the user
    std::int64_t voicesInferred = 0; // speaker turns assigned by the matcher

    // The key of a name, under which people are matched and stored (unique):
    // the label text normal form, so "Best  Man" and "best, man" are one person.
    static std::string clean(std::string_view name);
    // A name whose key is not empty.
    static bool isValid(std::string_view name);

    std::string key() const { return clean(name); }
    std::int64_t faces() const { return confirmed + inferred; }
    std::int64_t turns() const { return voicesConfirmed + voicesInferred; }

    bool operator==(const Person& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Person> {
    std::size_t operator()(const tarnix::Person& person) const noexcept;
};
