#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "domain/base/bytes.h"
#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

// Bytes read in place: valid until the statement steps again.
using ByteView = std::span<const std::uint8_t>;

// One value bound to a statement parameter. Booleans bind as 1 or 0, dates as
// their seconds since 1970, typed identifiers as their raw row id and absent
// optionals as NULL, so store code can list its values as they come.
class Value {
public:
    using Storage = std::variant<std::int64_t, double, std::string, Bytes, std::nullptr_t>;

    Value(std::nullptr_t = nullptr) : storage_(nullptr) {}
    Value(std::int64_t value) : storage_(value) {}
    Value(int value) : storage_(std::int64_t{value}) {}
    Value(bool value) : storage_(std::int64_t{value ? 1 : 0}) {}
    Value(double value) : storage_(value) {}
    Value(std::string value) : storage_(std::move(value)) {}
    Value(std::string_view value) : storage_(std::string(value)) {}
    // Without it a string literal would bind as the boolean true.
    Value(const char* value) : storage_(std::string(value)) {}
    Value(Bytes value) : storage_(std::move(value)) {}
    Value(Date date) : storage_(date.secondsSince1970) {}
    template <class Tag>
    Value(Id<Tag> id) : storage_(id.raw) {}
    template <class T>
    Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value(nullptr)) {}

    const Storage& storage() const { return storage_; }

    bool operator==(const Value&) const = default;

private:
    Storage storage_;
};

} // namespace tarnix
