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
// their shortest round-trip form (0.1, 1e-05, 1.5e+20). Throws EncodingError
// for a NaN or an infinity.
std::string writeJson(const nlohmann::json& value, JsonStyle style = {});

// A double in the number form writeJson uses.
std::string jsonNumber(double value);

// Parses JSON text; malformed text throws DecodingError.
nlohmann::json parseJson(std::string_view text);

// Field readers that throw DecodingError for a missing key or a value of the
// wrong type. readInt64 takes only whole numbers inside the signed 64-bit
// range.
std::int64_t readInt64(const nlohmann::json& object, std::string_view key);
double readDouble(const nlohmann::json& object, std::string_view key);
std::string readString(const nlohmann::json& object, std::string_view key);

} // namespace tarnix
