#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace tarnix {

// Folds one more hash into a running seed (the boost recipe, 64-bit).
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
}

// What an absent optional folds into a hash, so that absent differs from
// every present value.
inline constexpr std::size_t absentHash = 0x5bd1e995U;

template <class Value>
std::size_t hashOptional(const std::optional<Value>& value) {
    return value ? std::hash<Value>{}(*value) : absentHash;
}

// Doubles hash by their bit pattern, with -0 hashed as 0 so that values that
// compare equal hash alike.
inline std::size_t hashDouble(double value) {
    if (value == 0) value = 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return std::hash<std::uint64_t>{}(bits);
}

} // namespace tarnix
