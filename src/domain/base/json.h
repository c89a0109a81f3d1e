#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/error.h"

namespace tarnix {

// A JSON value that cannot be read as the type asked for.
class DecodingError : public Error {
public:
    using Error::Error;
};

// JSON text nested deeper than maximumJsonDepth: values are copied and
// compared recursively, so such text is refused while it is read.
class NestingError : public DecodingError {
public:
    using DecodingError::DecodingError;
};

// The deepest nesting of arrays and objects parseJson takes.
inline constexpr int maximumJsonDepth = 256;

// A value that has no JSON form (a NaN or an infinity).
class EncodingError : public Error {
public:
    using Error::Error;
};

struct JsonStyle {
    bool escapeSlashes = false; // write "/" as "\/"
    bool pretty = false; // one member a line, indented by two blanks a level
};

// Writes JSON text in the system's fixed form: object keys sorted, no
// blanks unless pretty, whole doubles without a fraction (125 not 125.0), other doubles in
// their shortest round-trip form (0.1, 1e-05, 1.5e+20). Any depth is written
// without recursion. Throws EncodingError for a NaN or an infinity.
std::string writeJson(const nlohmann::json& value, JsonStyle style = {});

// A double in the number form writeJson uses.
std::string jsonNumber(double value);

// Parses JSON text; malformed text throws DecodingError, text nested deeper
// than maximumJsonDepth throws NestingError before a deep value is built.
nlohmann::json parseJson(std::string_view text);

// Field readers that throw DecodingError for a missing key or a value of the
// wrong type. readInt64 takes only whole numbers inside the signed 64-bit
// range.
std::int64_t readInt64(const nlohmann::json& object, std::string_view key);
double readDouble(const nlohmann::json& object, std::string_view key);
std::string readString(const nlohmann::json& object, std::string_view key);

} // namespace tarnix
