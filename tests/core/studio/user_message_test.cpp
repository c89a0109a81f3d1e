/*
 * Checks the sentences shown to a user for errors from the store, the media code, the file system
 * and the studio itself. Small helpers wrap errors as exception pointers, and tables pair each one
 * with its exact sentence. The pointer keeps the error's type, which lets userMessage choose by
 * class, then by error code or text. Further tests cover sentence form, database codes and the
 * errors that count as a file out of reach.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

#include "core/studio/studio_error.h"
#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"
#include "domain/footage/vector_model.h"
#include "domain/projects/package_error.h"
#include "export/fcpxml_item.h"
#include "media/embed/embedder_error.h"
#include "media/media_error.h"
#include "media/speech_language.h"
#include "media/voice_dictation.h"
#include "store/sqlite_error.h"
#include "store/studio_move_error.h"
#include "store/studio_open_error.h"

namespace tarnix {
namespace {

// Takes the error by value under its own type, so what is later rethrown is that type and not a
// base class. It also accepts something that is no exception class, such as the int 42 in the
// table.
template <class E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// Builds an error with a cause inside it. throw_with_nested picks up the exception being handled,
// so it must run inside the catch block of the inner one. The inner try then catches the combined
// error, and current_exception keeps it alive after the handlers end.
std::exception_ptr nested(std::exception_ptr inner, const std::string& outer) {
    try {
        std::rethrow_exception(inner);
    } catch (...) {
        try {
            std::throw_with_nested(std::runtime_error(outer));
        } catch (...) {
            return std::current_exception();
        }
    }
}

// Carries a path, so the sentence can name the file. An empty path stands for an error that knows
// no file.
std::filesystem::filesystem_error fileError(const std::string& path, std::errc code) {
    return std::filesystem::filesystem_error("rename", path, std::make_error_code(code));
}

// Has only a code and no path, which is why the sentences for it speak of "the footage" or "that
// disk".
std::system_error errnoError(int value) { return std::system_error(value, std::generic_category()); }

Clip offlineClip(const std::string& filename) {
    Clip clip;
    clip.filename = filename;
    clip.path = "/Volumes/Card/" + filename;
    return clip;
}

TEST(UserMessage, EachErrorGetsItsSentence) {
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::string sentence;
    };
    // The shared ending for files that are gone, whether the error names the file or not. The
    // escape is the single angle mark between menu names.
    const std::string relink = " Connect its drive, or use File \u203A Relink Media.";
    // SQLite's extended codes keep the primary code in the low byte: 266 is 256 + 10, an I/O
    // error, and 517 is 2 × 256 + 5, busy. A full disk is also recognised from plain text, by the
    // name ENOSPC or by its description. The nested row expects the sentence of the inner file
    // error, not of the "open" around it. The null row needs a check before any rethrow, because
    // rethrowing a null exception pointer is undefined.
    const Case cases[] = {
        {"newer studio", thrown(StudioOpenError(40, 36)),
         "This studio was made by a newer version of Tarnix. Install the latest version to open it."},
        {"no tracks", thrown(MediaError::noTracks("/footage/A001.mov")),
         "A001.mov has no video or audio Tarnix can read."},
        {"unreadable hides its reason", thrown(MediaError::unreadable("/footage/A001.mov", "moov atom not found")),
         "Tarnix couldn't read A001.mov."},
        {"unsupported", thrown(MediaError::unsupported("/footage/clip.MXF")),
         "Tarnix can't read clip.MXF. The format isn't supported."},
        {"export, one clip offline", thrown(FCPXML::ExportError::offline({offlineClip("A001.mov")})),
         "Connect the drive A001.mov is on to export it."},
        {"export, clips offline",
         thrown(FCPXML::ExportError::offline({offlineClip("A001.mov"), offlineClip("A002.mov")})),
         "Connect the drive to export. 2 clips are offline."},
        {"export, no clip offline", thrown(FCPXML::ExportError::offline({})),
         "Connect the drive to export. 0 clips are offline."},
        {"export, empty stack", thrown(FCPXML::ExportError::emptyStack()), "The stack is empty."},
        {"package", thrown(PackageError::publishedByOther("Ana", "studio-2")), "Ana published this project."},
        {"studio exists", thrown(StudioLocation::Refusal::exists("Wedding")),
         "There's already a studio called Wedding there."},
        {"studio missing", thrown(StudioLocation::Refusal::missing("Studio.sqlite")),
         "Studio.sqlite isn't there anymore."},
        {"network", thrown(StudioLocation::Refusal::network()), "A studio can't be on a network drive. Footage can."},
        {"damaged copy", thrown(StudioMoveError::damaged("row 3 missing")),
         "The copy of the studio couldn't be read back. Nothing was moved."},
        {"incomplete copy", thrown(StudioMoveError::incomplete(2, 0)),
         "The copy of the studio was incomplete. Nothing was moved."},
        {"dictation", thrown(DictationError(DictationError::Kind::alreadyRunning)), "Already listening."},
        {"studio error", thrown(StudioError(StudioError::Case::incompleteLabel)),
         "A label needs a name and a description."},
        {"language code", thrown(SpeechLanguageError::unknownLanguage("xx")),
         "Xx is not a language this computer can transcribe."},
        {"vector model", thrown(VectorModelMismatch(VectorFamily::frame, {"a", 768}, {"b", 768})),
         "This studio was indexed by an earlier version of Tarnix. Reindex to search it."},
        {"model missing", thrown(EmbedderError::modelNotFound("bpe_merges.txt")),
         "Tarnix is missing a file it needs. Reinstall Tarnix."},
        {"bad output", thrown(EmbedderError::badOutput("nan")), "Something went wrong. Try again."},
        {"extended I/O code", thrown(SQLiteError(266, "disk I/O error")),
         "Tarnix couldn't write to the disk the studio is on."},
        {"extended busy code", thrown(SQLiteError(517, "database is locked")), "The studio is busy. Try again."},
        {"cancelled", thrown(std::system_error(std::make_error_code(std::errc::operation_canceled))), "Cancelled."},
        {"file gone, named", thrown(fileError("/Volumes/A/A001.mov", std::errc::no_such_file_or_directory)),
         "A001.mov isn't where it was." + relink},
        {"file refused, named", thrown(fileError("/footage/A001.mov", std::errc::permission_denied)),
         "Tarnix doesn't have access to A001.mov. Use File \u203A Relink Media to grant it."},
        {"file refused, unnamed", thrown(fileError("", std::errc::permission_denied)),
         "Tarnix doesn't have access to that file. Use File \u203A Relink Media to grant it."},
        {"errno gone never names", thrown(errnoError(ENOENT)), "The footage isn't where it was." + relink},
        {"errno full", thrown(errnoError(ENOSPC)), "The disk is full. Free some space and try again."},
        {"errno read-only", thrown(errnoError(EROFS)), "That disk is read-only."},
        {"errno unlisted", thrown(errnoError(EBADF)), "Something went wrong. Try again."},
        {"ENOSPC by name in a text", thrown(std::runtime_error("write failed: ENOSPC")),
         "The disk is full. Free some space and try again."},
        {"ENOSPC by its description in a text", thrown(std::runtime_error("avio_write: No space left on device")),
         "The disk is full. Free some space and try again."},
        {"underlying file error",
         nested(thrown(fileError("/x/A001.mov", std::errc::no_such_file_or_directory)), "open"),
         "A001.mov isn't where it was." + relink},
        {"unknown", thrown(std::runtime_error("boom")), "Something went wrong. Try again."},
        {"not an exception", thrown(42), "Something went wrong. Try again."},
        {"nothing", nullptr, "Something went wrong. Try again."},
    };
    // The label in what is printed only when a row fails.
    for (const Case& c : cases) EXPECT_EQ(userMessage(c.error), c.sentence) << c.what;
}

TEST(UserMessage, EveryStudioErrorReadsAsASentence) {
    // Walks the enum by number, so it relies on values that run from 0 without gaps and on
    // unknownShot being the last. A value placed after it would not be visited.
    for (int i = 0; i <= static_cast<int>(StudioError::Case::unknownShot); ++i) {
        const StudioError error(static_cast<StudioError::Case>(i));
        const std::string message = error.what();
        // islower is undefined for negative values, which a plain char can hold, hence the cast.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(message.front()))) << message;
        EXPECT_NE(message.back(), '.') << message;
        const std::string sentence = userMessage(thrown(error));
        // The sentence is the error's own text with a capital and a full stop: "a label needs a
        // name and a description" becomes "A label needs a name and a description." The first
        // character is left out because its case differs.
        EXPECT_EQ(sentence.substr(1), message.substr(1) + ".");
    }
}

TEST(UserMessage, SentenceFormUpperCasesOneCharacterByUnicode) {
    // ß upper-cases to two letters; a question keeps its mark.
    EXPECT_EQ(userMessage(thrown(SpeechLanguageError::unknownLanguage("\u00DFx"))),
              "SSx is not a language this computer can transcribe.");
    // This letter takes two bytes in UTF-8, so upper-casing the first byte alone would not give
    // the capital.
    EXPECT_EQ(userMessage(thrown(SpeechLanguageError::unknownLanguage("\u00E9"))),
              "\u00C9 is not a language this computer can transcribe.");
}

TEST(UserMessage, StoreCodesCountByTheirPrimaryCode) {
    struct Case {
        std::int32_t code;
        std::string sentence;
    };
    // 1032 is 4 × 256 + 8, and 8 is SQLite's read-only code. Codes 11 and 26, a corrupt file and a
    // file that is no database, share a sentence, while 1, the general error, falls through to the
    // default one.
    for (const Case& c : {Case{6, "The studio is busy. Try again."},
                          Case{1032, "Tarnix can't write to the studio. Check the folder's permissions."},
                          Case{11, "The studio file is damaged."}, Case{26, "The studio file is damaged."},
                          Case{13, "The disk is full. Free some space and try again."},
                          Case{14, "Tarnix couldn't open the studio."}, Case{1, "Something went wrong. Try again."}})
        EXPECT_EQ(storeErrorSentence(c.code), c.sentence) << c.code;
}

// A timeout, a stale handle and a host that is down count as missing, since footage on a network
// drive can fail in these ways. The cause inside a nested error counts too. A full disk, an
// unsupported format and a null pointer don't.
TEST(MissingFileError, NamesTheErrorsOfAFileOutOfReach) {
    EXPECT_TRUE(isMissingFileError(thrown(errnoError(ETIMEDOUT))));
    EXPECT_TRUE(isMissingFileError(thrown(errnoError(ESTALE))));
    EXPECT_TRUE(isMissingFileError(thrown(fileError("/x/A001.mov", std::errc::no_such_file_or_directory))));
    EXPECT_TRUE(isMissingFileError(nested(thrown(errnoError(EHOSTDOWN)), "read")));
    EXPECT_FALSE(isMissingFileError(thrown(errnoError(ENOSPC))));
    EXPECT_FALSE(isMissingFileError(thrown(MediaError::unsupported("/x/a.xyz"))));
    EXPECT_FALSE(isMissingFileError(nullptr));
}

} // namespace
} // namespace tarnix
