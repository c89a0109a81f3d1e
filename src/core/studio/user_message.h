#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tarnix {

// The one sentence shown to the user for any error: the windows show it and
// the indexer puts it into a clip's failure. Typed errors map by kind,
// system errors by their errno name (never by number), anything unknown to
// "Something went wrong. Try again." Pure; callable from any thread.
std::string userMessage(std::exception_ptr error);

// Whether a failed read means the clip's file is missing or out of reach
// (gone, refused, or on a drive or network that is not answering).
bool isMissingFileError(std::exception_ptr error);

std::string unsupportedFormatSentence(std::string_view fileName);

// By the primary result code (the low eight bits of an extended code).
std::string storeErrorSentence(std::int32_t code);

} // namespace tarnix
