#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/labels/label_definition.h"

namespace tarnix {

// The labels of one scope (the studio, or a project with the studio's rows):
// the chosen optional packs merged with the user's own label rows.
struct LabelVocabulary {
    // Bumped whenever the way labels are applied changes, so that every
    // studio relabels its shots.
    static constexpr int scheme = 2;

    // The key under which definitions are matched, taken as stored: no
    // normal form is applied.
    struct Key {
        std::string a; // attribute
        std::string v; // value

        bool operator==(const Key& other) const;
    };

    std::set<std::string> packs; // ids of the chosen optional packs
    // The own rows in the store's order. A row with a blank prompt only
    // adjusts the pack label of its key (id, enabled, threshold).
    std::vector<LabelDefinition> rows;

    // Every definition in force, disabled ones included: core labels, the
    // chosen packs' labels, then own labels; the first of a key wins.
    std::vector<LabelDefinition> known() const;
    std::vector<LabelDefinition> active() const;
    std::vector<LabelDefinition> active(std::string_view attribute) const;
    // Whether a definition in force, enabled or not, has this attribute and
    // the normal form of this value.
    bool claims(std::string_view value, std::string_view attribute) const;

    // A short text that changes whenever anything that affects labelling
    // changes; shots stamped otherwise are labelled again.
    std::string stamp() const;
    // The stamp's 64-bit hash over a sequence of texts, each closed by 0x1F.
    static std::uint64_t fingerprint(const std::vector<std::string>& texts);

    bool operator==(const LabelVocabulary& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::LabelVocabulary::Key> {
    std::size_t operator()(const tarnix::LabelVocabulary::Key& key) const noexcept;
};

template <>
struct std::hash<tarnix::LabelVocabulary> {
    std::size_t operator()(const tarnix::LabelVocabulary& vocabulary) const noexcept;
};
