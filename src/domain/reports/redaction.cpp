/*
 * Replaces paths, known names, file names and quoted passages with placeholders, and picks error
 * codes out of a text, using ICU regular expressions. The constructor turns the candidate names
 * into a list, longest first, and apply() runs its replacements in a fixed order, each on the
 * result of the one before. The general patterns are shared by the whole process, while the names'
 * patterns belong to the Redaction and are compiled on first need. logLine() shortens a message
 * and hands it to apply(); paths() and codes() use the general patterns alone.
 */
#include "domain/reports/redaction.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "domain/base/text.h"

namespace tarnix {

namespace {

using Pattern = std::unique_ptr<icu::RegexPattern>;

// A source that doesn't compile gives null, which each user must handle: rules() throws, apply()
// skips the name.
Pattern compile(std::u16string_view source, std::uint32_t flags = 0) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    Pattern pattern(icu::RegexPattern::compile(
        icu::UnicodeString(source.data(), static_cast<std::int32_t>(source.size())), flags, where, status));
    if (U_FAILURE(status)) return nullptr;
    return pattern;
}

struct Rules {
    Pattern pathPattern = compile(uR"((?:file://|~)?/[^\s"'<>]+|\b[A-Za-z]:\\[^\s"'<>]+)");
    // Needs a letter before the dot and an ending of two to six characters that starts with a
    // letter, so "clip01.mov" matches and "3.14" does not.
    Pattern fileNamePattern = compile(uR"([\w\-]*[A-Za-z][\w\-]*\.[A-Za-z][A-Za-z0-9]{1,5}\b)");
    // A straight single quote opens a passage only when no letter or number stands before it,
    // which spares the apostrophe in "don't".
    Pattern quotedPattern = compile(u"\"[^\"]*\"|\u201C[^\u201D]*\u201D|\u2018[^\u2019]*\u2019|"
                                    uR"((?<![\p{L}\p{N}])'[^']*'(?![\p{L}\p{N}]))");
    Pattern logLinePattern = compile(uR"(^([a-z][a-z0-9_]*) (\d+(?:\.\d+)?ms)\b.*$)");
    // Takes "-1001" and "ENOENT", but not the digits in "x-1001", where a word character precedes
    // the dash.
    Pattern codePattern = compile(uR"((?<![\w.])-\d{3,6}\b|\bE[A-Z]{3,12}\b)");
};

// Compiled once and only read afterwards; a compiled pattern may be shared
// between threads, each match making its own matcher.
const Rules& rules() {
    // Initialising a local static is thread-safe, and if it throws, the next call tries again.
    static const Rules compiled = [] {
        Rules made;
        if (!made.pathPattern || !made.fileNamePattern || !made.quotedPattern || !made.logLinePattern ||
            !made.codePattern)
            throw std::logic_error("a redaction pattern does not compile");
        return made;
    }();
    return compiled;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// On an ICU error the text stays as it was. In the replacement "$" refers to a group, as logLine()
// uses it.
void replaceAll(icu::UnicodeString& text, const icu::RegexPattern& pattern, const icu::UnicodeString& replacement) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status)) return;
    icu::UnicodeString replaced = matcher->replaceAll(replacement, status);
    if (U_SUCCESS(status)) text = replaced;
}

bool isLetterOrNumber(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

std::size_t characterCount(std::string_view text) { return graphemeBoundaries(text).size() - 1; }

// The known string matching only itself: every character written as its
// code point, guarded at an end that is a letter or number so that a name
// is not found inside a longer word.
icu::UnicodeString knownSource(const std::string& known) {
    const icu::UnicodeString text = unicode(known);
    icu::UnicodeString source;
    if (isLetterOrNumber(text.char32At(0))) source += u"(?<![\\p{L}\\p{N}])";
    // Steps by code point, so a surrogate pair stays one character. "A.b" becomes
    // \x{41}\x{2E}\x{62}, where the dot matches only a dot.
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        source += unicode(format("\\x{%X}", static_cast<unsigned>(text.char32At(i))));
    if (isLetterOrNumber(text.char32At(text.moveIndex32(text.length(), -1)))) source += u"(?![\\p{L}\\p{N}])";
    return source;
}

} // namespace

// A known string's pattern is compiled the first time a text holds the
// string in its case-folded form: a case-insensitive match needs that, and
// most of a studio's thousands of names never occur in a report.
struct Redaction::Compiled {
    struct Known {
        icu::UnicodeString folded;
        std::string text;
        std::once_flag compiling;
        Pattern pattern;

        const icu::RegexPattern* compiled() {
            // Lets several threads share one Redaction. A failed compile counts as done, so the
            // null stays and is not retried.
            std::call_once(compiling, [this] {
                const icu::UnicodeString source = knownSource(text);
                pattern = compile(std::u16string_view(reinterpret_cast<const char16_t*>(source.getBuffer()),
                                                      static_cast<std::size_t>(source.length())),
                                  UREGEX_CASE_INSENSITIVE);
            });
            return pattern.get();
        }
    };
    // Held by pointer because a once_flag can be neither copied nor moved.
    std::vector<std::unique_ptr<Known>> known;
};

Redaction::Redaction(const std::vector<std::string>& candidates) {
    std::unordered_set<std::string> seen;
    std::vector<std::pair<std::size_t, std::string>> kept;
    for (const std::string& candidate : candidates) {
        const std::string trimmed(trimmedWhitespace(validUTF8(candidate)));
        const std::size_t characters = characterCount(trimmed);
        if (characters < shortest) continue;
        // Names that differ only in case count as one, and the first spelling is kept.
        if (!seen.insert(lowercased(trimmed)).second) continue;
        kept.emplace_back(characters, trimmed);
    }
    // Longest first, so that "Anna Berg" is replaced before "Anna" can leave "<text> Berg" behind.
    // Equal lengths keep the order given.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto compiled = std::make_shared<Compiled>();
    for (auto& [characters, text] : kept) {
        auto known = std::make_unique<Compiled::Known>();
        known->folded = unicode(text).foldCase();
        known->text = text;
        compiled->known.push_back(std::move(known));
        known_.push_back(std::move(text));
    }
    compiled_ = std::move(compiled);
}

std::string Redaction::apply(std::string_view text) const {
    const Rules& patterns = rules();
    icu::UnicodeString working = unicode(text);
    // Paths go first, while they are whole: a name replaced inside one would put a "<" there, and
    // the path pattern stops at that character.
    replaceAll(working, *patterns.pathPattern, u"<path>");
    icu::UnicodeString folded = icu::UnicodeString(working).foldCase();
    for (const auto& known : compiled_->known) {
        // A plain search is the cheap test that spares most names the regular expression. The
        // folded copy is renewed after each change, so that later names are sought in the current
        // text.
        if (folded.indexOf(known->folded) < 0) continue;
        const icu::RegexPattern* pattern = known->compiled();
        if (!pattern) continue;
        const icu::UnicodeString before = working;
        replaceAll(working, *pattern, u"<text>");
        if (working != before) folded = icu::UnicodeString(working).foldCase();
    }
    replaceAll(working, *patterns.fileNamePattern, u"<file>");
    replaceAll(working, *patterns.quotedPattern, u"<text>");
    std::string out = utf8(working);
    const auto boundaries = graphemeBoundaries(out);
    // The cut falls on a character boundary, never inside a UTF-8 sequence, and the ellipsis comes
    // on top of the limit.
    if (boundaries.size() - 1 > longest) out = out.substr(0, boundaries[longest]) + "\u2026";
    return out;
}

std::string Redaction::logLine(std::string_view message) const {
    icu::UnicodeString working = unicode(trimmedWhitespace(message));
    // Keeps the command and its time and drops the rest: "import_clip 12.5ms Wedding" becomes
    // "import_clip 12.5ms". A message of another form goes on whole.
    replaceAll(working, *rules().logLinePattern, u"$1 $2");
    return apply(utf8(working));
}

// Names, file names outside paths and quotations stay, and the length is not limited.
std::string Redaction::paths(std::string_view text) {
    icu::UnicodeString working = unicode(text);
    replaceAll(working, *rules().pathPattern, u"<path>");
    return utf8(working);
}

std::vector<std::string> Redaction::codes(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must be a local that outlives
    // the matcher.
    const icu::UnicodeString input = unicode(text);
    const std::unique_ptr<icu::RegexMatcher> matcher(rules().codePattern->matcher(input, status));
    std::vector<std::string> found;
    if (U_FAILURE(status)) return found;
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::string code = utf8(matcher->group(status));
        // The linear search keeps the order of first appearance: "-1001 ENOENT -1001" gives two
        // codes.
        if (std::find(found.begin(), found.end(), code) == found.end()) found.push_back(std::move(code));
    }
    return found;
}

} // namespace tarnix
