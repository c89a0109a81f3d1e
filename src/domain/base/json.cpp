/*
 * Turns nlohmann values into JSON text and back, and reads typed fields from them. writeJson walks
 * a value with writeValue, which hands leaves to writeScalar and object keys to writeString;
 * floating-point numbers go through formatDouble, as in jsonNumber. parseJson bounds the nesting
 * through a parser callback. The field readers share field for the lookup and mistyped for the
 * refusal, so a value that is no object, a missing key and a wrong type all end in DecodingError.
 */
#include "domain/base/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/base/text.h"

namespace tarnix {

namespace {

// Shortest round-trip digits, laid out as positional text for exponents in
// [-4, 16) and as d.ddde±XX outside; whole values carry no fraction.
std::string formatDouble(double value) {
    if (!std::isfinite(value)) throw EncodingError("A number that is not finite cannot be written as JSON.");
    // Catches -0 as well, which would otherwise keep its sign.
    if (value == 0) return "0";
    std::array<char, 64> buffer{};
    // The scientific form has one digit before the point and an exponent in every case, so it
    // splits cleanly: 1234.5 gives "1.2345e+03", hence digits "12345" and exponent 3.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    // 1e-05 has digits "1" and exponent -5, and is put together as "1", "e-", a padding "0" and
    // "5".
    if (exponent < -4 || exponent >= 16) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    // 0.05 is 5e-02: exponent -2 puts one zero between the point and the digits.
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    // The number of digits before the point. 1234.5 has 4, so "12345" splits into "1234" and "5";
    // 1200 has digits "12" and is padded with two zeros.
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    // The lead byte fixes the length and the smallest scalar that length may hold. 0xC0 and 0xC1
    // could only start overlong forms, and leads above 0xF4 only scalars past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else
        return 0;
    if (i + length > text.size()) return 0;
    // Keeps the payload bits of the lead: for C3 A9 the mask is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9, "é".
    std::uint32_t scalar = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        scalar = (scalar << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses what the byte patterns alone let through: overlong forms such as E0 80 80,
    // surrogates, and scalars past the end of Unicode.
    if (scalar < lowest || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return 0;
    return length;
}

void writeString(std::string& out, std::string_view text, const JsonStyle& style) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD"; // U+FFFD for a byte that is not UTF-8
                // Only one byte is skipped, so valid text right after a stray byte survives. A
                // sequence cut short gives one U+FFFD for each of its bytes: E2 82 at the end of
                // the text gives two.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '/':
            out += style.escapeSlashes ? "\\/" : "/";
            break;
        default:
            if (c < 0x20)
                out += format("\\u%04x", c);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

// A line break and the indent of the given depth, in the pretty form only.
void newLine(std::string& out, const JsonStyle& style, int depth) {
    if (!style.pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void writeScalar(std::string& out, const nlohmann::json& value, const JsonStyle& style) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        out += "null";
        break;
    case nlohmann::json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case nlohmann::json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case nlohmann::json::value_t::number_float:
        out += formatDouble(value.get<double>());
        break;
    case nlohmann::json::value_t::string:
        writeString(out, value.get_ref<const std::string&>(), style);
        break;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        // writeValue opens arrays and objects itself, so from there only binary and discarded
        // values reach this throw.
        throw EncodingError("This value has no JSON form.");
    }
}

// An array or object being written, and its next member.
struct OpenContainer {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
};

// Containers are kept on a heap stack rather than the call stack, so a value
// of any depth is written without running out of stack.
void writeValue(std::string& out, const nlohmann::json& root, const JsonStyle& style) {
    // The innermost open container is last. Each turn writes the pending value, if there is one,
    // then moves the innermost container on by one member or closes it; a container just opened
    // goes straight on to its first member.
    std::vector<OpenContainer> open;
    const nlohmann::json* pending = &root;
    for (;;) {
        if (pending) {
            if (pending->is_array() || pending->is_object()) {
                out += pending->is_array() ? '[' : '{';
                open.push_back({pending, pending->cbegin()});
            } else {
                writeScalar(out, *pending, style);
            }
            pending = nullptr;
        }
        if (open.empty()) return;
        OpenContainer& top = open.back();
        const int depth = static_cast<int>(open.size());
        const bool first = top.next == top.container->cbegin();
        // An empty container is at its end while still at its beginning, so it closes without a
        // line break, as "[]" or "{}", in the pretty form too.
        if (top.next == top.container->cend()) {
            if (!first) newLine(out, style, depth - 1);
            out += top.container->is_array() ? ']' : '}';
            open.pop_back();
            continue;
        }
        if (!first) out += ',';
        newLine(out, style, depth);
        if (top.container->is_object()) {
            writeString(out, top.next.key(), style);
            out += style.pretty ? " : " : ":";
        }
        // The iterator must move on before the child is handled: the next turn may push onto open,
        // which can reallocate it and leave top dangling. pending points into the value itself and
        // stays valid.
        pending = &*top.next;
        ++top.next;
    }
}

// The reference returned points into object, so it must not outlive it.
const nlohmann::json& field(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throw DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    const auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(format("The data couldn’t be read because the key \"%.*s\" is missing.",
                                   static_cast<int>(key.size()), key.data()));
    return *found;
}

DecodingError mistyped(std::string_view key) {
    return DecodingError(format("The data couldn’t be read because the value of \"%.*s\" isn’t in the correct format.",
                                static_cast<int>(key.size()), key.data()));
}

} // namespace

std::string writeJson(const nlohmann::json& value, JsonStyle style) {
    std::string out;
    writeValue(out, value, style);
    return out;
}

std::string jsonNumber(double value) { return formatDouble(value); }

nlohmann::json parseJson(std::string_view text) {
    // The reader itself keeps no call stack per level; stopping it at the
    // first container too deep means no deep value is ever built.
    const auto refuseDeep = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The parser reports the outermost container at depth 0, so 256 nested levels pass and the
        // opening of the 257th throws.
        const bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= maximumJsonDepth)
            throw NestingError(
                format("The data couldn’t be read because it is nested more than %d levels deep.", maximumJsonDepth));
        return true;
    };
    // The last argument makes malformed text come back as a discarded value instead of an nlohmann
    // exception. The callback's NestingError still passes through to the caller.
    nlohmann::json value = nlohmann::json::parse(text, refuseDeep, false);
    if (value.is_discarded()) throw DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    return value;
}

std::int64_t readInt64(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = field(object, key);
    // is_number_integer is true for unsigned values too, and the parser stores whole numbers
    // without a minus sign as unsigned. They are therefore handled apart, where
    // 9223372036854775808, one past INT64_MAX, is refused. 1.0 is a float and is refused as well.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(number);
    }
    throw mistyped(key);
}

double readDouble(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = field(object, key);
    // Whole numbers are taken too, so 5 reads as 5.0; those beyond 2^53 may be rounded.
    if (!value.is_number()) throw mistyped(key);
    return value.get<double>();
}

std::string readString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = field(object, key);
    if (!value.is_string()) throw mistyped(key);
    return value.get<std::string>();
}

} // namespace tarnix
