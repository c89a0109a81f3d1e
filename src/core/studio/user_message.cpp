#include "core/studio/user_message.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/studio/studio_error.h"
#include "domain/base/error.h"
#include "domain/base/text.h"
#include "domain/footage/drives_needed.h"
#include "export/fcpxml_item.h"
#include "media/embed/embedder_error.h"
#include "media/media_error.h"
#include "media/speech_language.h"
#include "store/sqlite_error.h"

namespace tarnix {

namespace {

constexpr std::string_view somethingWrong = "Something went wrong. Try again.";
constexpr std::string_view diskFull = "The disk is full. Free some space and try again.";
constexpr std::string_view readOnlyDisk = "That disk is read-only.";
constexpr std::string_view cancelled = "Cancelled.";
constexpr std::string_view footageMissing =
    "The footage isn't where it was. Connect its drive, or use File \u203A Relink Media.";

// SQLite's primary result codes, by their names in sqlite3.h (which only
// the store sees).
enum SQLitePrimary : std::int32_t {
    sqliteBusy = 5,
    sqliteLocked = 6,
    sqliteReadOnly = 8,
    sqliteIOError = 10,
    sqliteCorrupt = 11,
    sqliteFull = 13,
    sqliteCantOpen = 14,
    sqliteNotADatabase = 26,
};

// The first character upper-cased by Unicode's full mapping (which may give
// several characters), the rest unchanged, and a full stop unless the text
// already ends a sentence.
std::string sentenceForm(std::string_view message) {
    if (message.empty()) return std::string(somethingWrong);
    const auto length = static_cast<std::int32_t>(message.size());
    std::int32_t next = 0;
    UChar32 first = 0;
    U8_NEXT(message.data(), next, length, first);
    std::string sentence(message.substr(0, static_cast<std::size_t>(next)));
    if (first >= 0) {
        UChar source[2];
        std::int32_t sourceLength = 0;
        U16_APPEND_UNSAFE(source, sourceLength, first);
        UChar upper[8];
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t upperLength = u_strToUpper(upper, 8, source, sourceLength, "", &status);
        if (U_SUCCESS(status)) {
            sentence.clear();
            for (std::int32_t i = 0; i < upperLength;) {
                UChar32 c = 0;
                U16_NEXT(upper, i, upperLength, c);
                char bytes[4];
                std::int32_t byteLength = 0;
                U8_APPEND_UNSAFE(bytes, byteLength, c);
                sentence.append(bytes, static_cast<std::size_t>(byteLength));
            }
        }
    }
    sentence.append(message.substr(static_cast<std::size_t>(next)));
    const char last = sentence.back();
    if (last != '.' && last != '?' && last != '!') sentence += '.';
    return sentence;
}

std::string mediaSentence(const MediaError& error) {
    const std::string name = error.file().filename().string();
    switch (error.kind()) {
    case MediaError::Kind::noTracks:
        return name + " has no video or audio Tarnix can read.";
    case MediaError::Kind::unreadable:
        return "Tarnix couldn't read " + name + ".";
    case MediaError::Kind::unsupported:
        return unsupportedFormatSentence(name);
    }
    return std::string(somethingWrong);
}

std::string accessSentence(const std::string& phrase) {
    return "Tarnix doesn't have access to" + (phrase.empty() ? std::string(" that file") : phrase) +
           ". Use File \u203A Relink Media to grant it.";
}

bool isErrno(const std::error_code& code, int value) {
    return code == std::error_condition(value, std::generic_category());
}

// Errors of file operations that name their file (std::filesystem): the
// file manager's errors, with the file's name where the sentence has room
// for it.
std::optional<std::string> fileOperationSentence(const std::filesystem::filesystem_error& error) {
    const std::error_code code = error.code();
    const std::string name = error.path1().filename().string();
    const std::string phrase = name.empty() ? std::string() : " " + name;
    if (code == std::errc::no_such_file_or_directory)
        return name.empty() ? std::string(footageMissing)
                            : name + " isn't where it was. Connect its drive, or use File \u203A Relink Media.";
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return accessSentence(phrase);
    if (code == std::errc::no_space_on_device) return std::string(diskFull);
    if (code == std::errc::read_only_file_system) return std::string(readOnlyDisk);
    return std::nullopt;
}

// Bare errno errors: no file name is shown, even when one is known.
std::optional<std::string> errnoSentence(const std::error_code& code) {
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) return accessSentence("");
    if (code == std::errc::no_such_file_or_directory) return std::string(footageMissing);
    if (code == std::errc::no_space_on_device) return std::string(diskFull);
    if (code == std::errc::read_only_file_system) return std::string(readOnlyDisk);
    return std::nullopt;
}

// An error that only reports a system failure in its text (a message passed
// on from a library) is recognised by the errno's symbolic name or the C
// library's own description of it.
std::optional<std::string> errnoInText(std::string_view text) {
    struct Named {
        std::errc value;
        std::string_view name;
    };
    static constexpr Named named[] = {
        {std::errc::no_space_on_device, "ENOSPC"},        {std::errc::read_only_file_system, "EROFS"},
        {std::errc::permission_denied, "EACCES"},         {std::errc::operation_not_permitted, "EPERM"},
        {std::errc::no_such_file_or_directory, "ENOENT"},
    };
    for (const Named& entry : named) {
        const std::error_code code = std::make_error_code(entry.value);
        if (text.find(entry.name) != std::string_view::npos || text.find(code.message()) != std::string_view::npos)
            return errnoSentence(code);
    }
    return std::nullopt;
}

std::optional<std::string> underlyingSentence(const std::exception& error) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    if (nested == nullptr || !nested->nested_ptr()) return std::nullopt;
    std::string sentence = userMessage(nested->nested_ptr());
    if (sentence == somethingWrong) return std::nullopt;
    return sentence;
}

// What the platform's error object stands for here: system errors by errno,
// then an error nested inside (std::throw_with_nested), then an errno named
// in the text.
std::string systemErrorSentence(const std::exception& error) {
    std::optional<std::string> sentence;
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        sentence = fileOperationSentence(*file);
    else if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        sentence = errnoSentence(system->code());
    if (!sentence) sentence = underlyingSentence(error);
    if (!sentence) sentence = errnoInText(error.what());
    return sentence.value_or(std::string(somethingWrong));
}

bool isMissingFileCode(const std::error_code& code) {
    for (int value :
         {EPERM, ENOENT, EIO, ENXIO, EACCES, ENODEV, ENETDOWN, ENETUNREACH, ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH, ESTALE})
        if (isErrno(code, value)) return true;
    return false;
}

} // namespace

// MXF gets no sentence of its own: the media reader here opens it, so there
// is no extra package to point the user to.
std::string unsupportedFormatSentence(std::string_view fileName) {
    return "Tarnix can't read " + std::string(fileName) + ". The format isn't supported.";
}

std::string storeErrorSentence(std::int32_t code) {
    switch (code & 0xFF) {
    case sqliteBusy:
    case sqliteLocked:
        return "The studio is busy. Try again.";
    case sqliteReadOnly:
        return "Tarnix can't write to the studio. Check the folder's permissions.";
    case sqliteIOError:
        return "Tarnix couldn't write to the disk the studio is on.";
    case sqliteCorrupt:
    case sqliteNotADatabase:
        return "The studio file is damaged.";
    case sqliteFull:
        return std::string(diskFull);
    case sqliteCantOpen:
        return "Tarnix couldn't open the studio.";
    default:
        return std::string(somethingWrong);
    }
}

std::string userMessage(std::exception_ptr error) {
    if (!error) return std::string(somethingWrong);
    try {
        std::rethrow_exception(error);
    } catch (const MediaError& media) {
        return mediaSentence(media);
    } catch (const StudioError& studio) {
        return sentenceForm(studio.what());
    } catch (const SpeechLanguageError& language) {
        return sentenceForm(language.what());
    } catch (const EmbedderError& embedder) {
        return embedder.kind() == EmbedderError::Kind::modelNotFound
                   ? "Tarnix is missing a file it needs. Reinstall Tarnix."
                   : std::string(somethingWrong);
    } catch (const SQLiteError& sqlite) {
        return storeErrorSentence(sqlite.code());
    } catch (const FCPXML::ExportError& exportError) {
        // The writer's own text says less than the user can act on: which
        // drive to connect, or how many clips wait for one.
        if (exportError.which() == FCPXML::ExportError::Case::offline)
            return DrivesNeeded::message({}, exportError.offlineClips());
        return exportError.what();
    } catch (const Error& typed) {
        // Every other error of ours carries its sentence: a newer studio, a
        // package, a refused or failed studio move, dictation, the vector
        // model check, and the errors of later subsystems (exports, drives
        // needed, diagnostics reports).
        return typed.what();
    } catch (const std::system_error& system) {
        if (system.code() == std::errc::operation_canceled) return std::string(cancelled);
        return systemErrorSentence(system);
    } catch (const std::exception& other) {
        return systemErrorSentence(other);
    } catch (...) {}
    return std::string(somethingWrong);
}

bool isMissingFileError(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& system) {
        if (isMissingFileCode(system.code())) return true;
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&system))
            return isMissingFileError(nested->nested_ptr());
    } catch (const std::exception& other) {
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&other))
            return isMissingFileError(nested->nested_ptr());
    } catch (...) {}
    return false;
}

} // namespace tarnix
