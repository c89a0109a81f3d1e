/*
 * Looks beside a clip for its XML sidecar and turns it into camera names, a creation date and a
 * start timecode. read picks the file and hands its text to parse, which lets expat call
 * startElement for each opening tag; the attributes collect in a Delegate. Once the parse has
 * ended, timecodeFromLTC combines the collected timecode fields. Malformed values and broken XML
 * leave fields empty instead of throwing. Since read answers nothing both for an absent and for an
 * unreadable sidecar, isBlocked tells the two apart.
 */
#include "media/sony_sidecar.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include <expat.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/whole_file.h"

namespace tarnix {

namespace {

// What the start-element events gather; every field starts empty.
struct Delegate {
    std::optional<std::string> manufacturer;
    std::optional<std::string> model;
    std::optional<Date> date;
    std::int64_t tcFps = 0;
    bool halfStep = false;
    std::optional<std::string> formatFps;
    std::optional<std::string> firstChange;
};

// Expat passes attributes as one flat array of alternating names and values, ended by a null
// pointer, hence the step of two.
const XML_Char* attribute(const XML_Char** attributes, const char* name) {
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2)
        if (std::strcmp(pair[0], name) == 0) return pair[1];
    return nullptr;
}

// Copies the text, because expat's strings are valid just for the duration of the callback.
std::optional<std::string> optionalText(const XML_Char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// A whole signed decimal number, as a camera writes tcFps.
std::optional<std::int64_t> decimal(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so the plus is removed by hand; "+-5" would
    // otherwise pass as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "25p" stops at the "p" and is refused, as is a number too
    // large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Names are compared as written in the document, since the parser is created without namespace
// handling. A repeated Device, LtcChangeTable or VideoFrame replaces the earlier values, even with
// empty ones.
void startElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
    Delegate& delegate = *static_cast<Delegate*>(userData);
    const std::string_view element(name);
    if (element == "Device") {
        delegate.manufacturer = optionalText(attribute(attributes, "manufacturer"));
        delegate.model = optionalText(attribute(attributes, "modelName"));
    } else if (element == "CreationDate") {
        if (const XML_Char* value = attribute(attributes, "value")) delegate.date = parseISODate(value);
    } else if (element == "LtcChangeTable") {
        const XML_Char* tcFps = attribute(attributes, "tcFps");
        // A missing or malformed rate becomes 0, which timecodeFromLTC refuses.
        delegate.tcFps = tcFps == nullptr ? 0 : decimal(tcFps).value_or(0);
        const XML_Char* halfStep = attribute(attributes, "halfStep");
        delegate.halfStep = halfStep != nullptr && std::strcmp(halfStep, "true") == 0;
    } else if (element == "LtcChange") {
        const XML_Char* frameCount = attribute(attributes, "frameCount");
        // Takes the change at frame 0, the timecode of the clip's first frame, and keeps the first
        // such value found.
        if (!delegate.firstChange && frameCount != nullptr && std::strcmp(frameCount, "0") == 0)
            delegate.firstChange = optionalText(attribute(attributes, "value"));
    } else if (element == "VideoFrame") {
        delegate.formatFps = optionalText(attribute(attributes, "formatFps"));
    }
}

std::optional<std::uint32_t> hexValue(std::string_view text) {
    // Eight hex digits fill 32 bits exactly, so the value cannot overflow; a sign or an "0x"
    // prefix fails the parse.
    if (text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Decodes the packed digits into a start frame and a rate. "12345607" reads as frame 12, second
// 34, minute 56, hour 7, so the fields run in the reverse of the usual written order. Gives
// nothing when a checked field or the rate is out of range.
std::optional<SourceTimecode> timecodeFromLTC(std::string_view firstChange, std::int64_t tcFps, bool halfStep,
                                              const std::optional<std::string>& formatFps) {
    const auto v = hexValue(firstChange);
    if (!v || tcFps < 1) return std::nullopt;
    std::int64_t timebase = tcFps;
    // With halfStep the timecode counts every second frame, so the rate and the frame number both
    // double: tcFps 30 becomes 60, and frame 12 becomes 24. The multiplication is checked because
    // tcFps comes straight from the document and may be any 64-bit number.
    if (halfStep && __builtin_mul_overflow(tcFps, 2, &timebase)) return std::nullopt;
    const bool fractional = formatFps && formatFps->find('.') != std::string::npos;

    // Binary-coded decimal, frames in the high bits.
    const auto bits = [&](int shift, std::uint32_t mask) { return static_cast<std::int64_t>((*v >> shift) & mask); };
    // The masks leave out flag bits that share a digit with the tens: a leading 5 is binary 0101,
    // which is frame tens 1 plus the drop flag in bit 30.
    std::int64_t frames = 10 * bits(28, 0x3) + bits(24, 0xF);
    if (halfStep) frames *= 2;
    const std::int64_t seconds = 10 * bits(20, 0x7) + bits(16, 0xF);
    const std::int64_t minutes = 10 * bits(12, 0x7) + bits(8, 0xF);
    const std::int64_t hours = 10 * bits(4, 0x3) + bits(0, 0xF);
    const bool dropFlag = bits(30, 0x1) != 0;
    if (minutes > 59 || seconds > 59 || frames >= timebase) return std::nullopt;

    // A decimal point in formatFps, as in "29.97p", selects the 1001 denominator: a timebase of 30
    // becomes 30000/1001, while without the point it stays 30/1.
    std::int64_t rateNum = timebase;
    if (fractional && __builtin_mul_overflow(timebase, 1000, &rateNum)) return std::nullopt;
    const std::int64_t rateDen = fractional ? 1001 : 1;
    if (!SourceTimecode::plausibleRate(rateNum, rateDen)) return std::nullopt;
    // Drop-frame counting applies to fractional rates alone, so the flag is ignored at a whole
    // rate.
    const bool countsDropFrame = fractional && dropFlag;
    const std::int64_t startFrame = SourceTimecode::frame(hours, minutes, seconds, frames, timebase, countsDropFrame);
    return SourceTimecode(startFrame, rateNum, rateDen, countsDropFrame, SourceTimecode::Origin::sidecar);
}

// For "C0001.MP4" these are "C0001M01.XML" and "C0001M01.xml" in the same folder; read takes the
// first that exists.
std::array<std::filesystem::path, 2> candidates(const std::filesystem::path& clip) {
    const std::filesystem::path folder = clip.parent_path();
    const std::string stem = clip.stem().string();
    return {folder / (stem + "M01.XML"), folder / (stem + "M01.xml")};
}

} // namespace

// A manufacturer without a model gives nothing, while a model stands on its own.
std::optional<std::string> SonySidecar::cameraModel() const {
    if (!modelName) return std::nullopt;
    if (!manufacturer) return modelName;
    return *manufacturer + " " + *modelName;
}

SonySidecar SonySidecar::parse(std::string_view document) {
    // Declared before the parser, which keeps a pointer to it, so that it is destroyed after the
    // parser.
    Delegate delegate;
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              XML_ParserFree);
    // Creation fails when memory runs out; the sidecar then comes back with its fields empty.
    if (parser) {
        XML_SetUserData(parser.get(), &delegate);
        XML_SetStartElementHandler(parser.get(), startElement);
        // Fed in pieces because expat takes an int length; an error ends the
        // parse and keeps what was gathered before it.
        constexpr std::size_t piece = 1 << 20;
        std::size_t offset = 0;
        // The body runs at least once, so an empty document also reaches expat as a final piece. A
        // document of 2.5 MiB goes in three pieces, the third one marked as last.
        do {
            const std::size_t length = std::min(piece, document.size() - offset);
            const bool last = offset + length == document.size();
            if (XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), last) != XML_STATUS_OK)
                break;
            offset += length;
        } while (offset < document.size());
    }
    SonySidecar sidecar;
    sidecar.manufacturer = delegate.manufacturer;
    sidecar.modelName = delegate.model;
    sidecar.creationDate = delegate.date;
    // Waits for the end of the parse because the rate, halfStep and formatFps come from other
    // elements, whose order then does not matter.
    if (delegate.firstChange)
        sidecar.timecode =
            timecodeFromLTC(*delegate.firstChange, delegate.tcFps, delegate.halfStep, delegate.formatFps);
    return sidecar;
}

std::optional<SonySidecar> SonySidecar::read(const std::filesystem::path& clip) {
    for (const std::filesystem::path& candidate : candidates(clip)) {
        std::error_code error;
        const auto status = std::filesystem::status(candidate, error);
        // A candidate whose status cannot be determined also counts as not existing here;
        // isBlocked reports that case.
        if (!std::filesystem::exists(status)) continue;
        // The first sidecar found is the one; an unreadable one is not
        // passed over for the other spelling. Reading a FIFO would wait for
        // a writer that may never come.
        if (!std::filesystem::is_regular_file(status)) return std::nullopt;
        try {
            return parse(readWholeFile(candidate));
        } catch (const std::filesystem::filesystem_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool SonySidecar::isBlocked(const std::filesystem::path& clip) {
    for (const std::filesystem::path& candidate : candidates(clip)) {
        struct stat status {};
        if (stat(candidate.c_str(), &status) != 0) {
            // These two errors mean that there is no such file. Others, such as a folder that may
            // not be searched, leave open whether a sidecar exists, and count as blocked.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return true;
        }
        // A file can be visible to stat and still not be readable. Either spelling being
        // unreadable is enough to answer true.
        if (access(candidate.c_str(), R_OK) != 0) return true;
    }
    return false;
}

} // namespace tarnix
