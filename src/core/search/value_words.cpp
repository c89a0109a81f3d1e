/*
 * Turns the value names of every entry into numbers laid end to end in one array, with a second
 * array marking where each pair of entry and attribute begins, so that a reader gets the numbers
 * of a pair as a plain pointer range.
 */
#include "core/search/value_words.h"

#include <cassert>
#include <unordered_map>

#include "core/search/attribute_values.h"

namespace tarnix {

std::shared_ptr<const ValueWords> ValueWords::of(const SearchIndex& index) {
    auto result = std::make_shared<ValueWords>();
    ValueWords& words = *result;
    words.words_.resize(Attribute::faceted.size());
    std::vector<std::unordered_map<std::string, std::uint32_t>> numbers(Attribute::faceted.size());
    words.offsets_.reserve(index.size() * Attribute::faceted.size() + 1);
    // The leading 0 lets every slot lie between its own offset and the next. With three
    // attributes, entry 2's attribute 1 is slot 7, read from offset 7 to offset 8.
    words.offsets_.push_back(0);
    words.size_ = index.size();
    // Asked once: asking names the zone afresh, which costs more than all
    // the names of an entry.
    const UserCalendar calendar = UserCalendar::current();
    for (std::size_t i = 0; i < index.size(); ++i) {
        for (std::size_t a = 0; a < Attribute::faceted.size(); ++a) {
            for (std::string& name : valueNames(Attribute::faceted[a], index.values(i), calendar)) {
                const auto [found, added] =
                    numbers[a].try_emplace(name, static_cast<std::uint32_t>(words.words_[a].size()));
                // The map has copied the name as its key, so it can be moved here. Its number is
                // its place in the list.
                if (added) words.words_[a].push_back(std::move(name));
                words.ids_.push_back(found->second);
            }
            words.offsets_.push_back(static_cast<std::uint32_t>(words.ids_.size()));
        }
    }
    return result;
}

std::size_t ValueWords::attributeSlot(std::string_view attribute) {
    for (std::size_t a = 0; a < Attribute::faceted.size(); ++a)
        if (Attribute::faceted[a] == attribute) return a;
    // Only the faceted words are asked for, by name constants.
    assert(false);
    return 0;
}

} // namespace tarnix
