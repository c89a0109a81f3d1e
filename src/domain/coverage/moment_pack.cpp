/*
 * Holds the built-in sets of moments to look for in footage and merges the chosen ones into one
 * list. The tables give chapters and rows, and MomentPack::make turns the rows into moments whose
 * keys carry the pack's id. The lists are built once and then shared read-only, so references and
 * pointers into them stay valid while the program runs. resolve chooses from builtIn and adds core
 * itself, whereas named searches the longer list from all.
 */
#include "domain/coverage/moment_pack.h"

#include <algorithm>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Short names for the tables below. Inside the members of MomentPack, all means the static
// function instead, because class scope is searched first.
constexpr auto best = MomentPolicy::Pick::best;
constexpr auto all = MomentPolicy::Pick::all;

// Every built-in moment takes the best take; only the limit, the angles and
// the speech flags vary.
MomentPolicy policy(std::int64_t limit, MomentPolicy::Pick angles = best, bool utterance = false,
                    bool perSpeaker = false) {
    // The values are positional: policy(12, best, true, true) gives a limit of 12, the best take,
    // the best angle and both speech flags on. Reordering the fields of MomentPolicy would shift
    // them.
    return MomentPolicy{limit, best, angles, utterance, perSpeaker};
}

// The rows name no chapter, so these moments stay outside the chapters whichever packs they are
// combined with.
MomentPack makeCore() {
    return MomentPack::make("core", {},
                            {
                                {"talking", "People talking", "activity:talking speech:yes", {}, policy(6, best, true)},
                                {"wide", "Wide shots", "framing:wide focus:sharp", {}, policy(6)},
                                {"closeups", "Close-ups", "framing:closeup focus:sharp", {}, policy(6)},
                                {"details", "Details", "framing:detail focus:sharp", {}, policy(6)},
                                {"aerials", "Aerials", "framing:aerial", {}, policy(4)},
                            });
}

// The fourth value of a row has to repeat a chapter key from the list above it; a misspelt one is
// not reported, and resolve would file the moment under no chapter. Moment and chapter keys are
// separate: the moment "portraits" becomes "wedding/portraits", while its chapter stays
// "portraits".
MomentPack makeWedding() {
    return MomentPack::make(
        "wedding",
        {
            {"getting-ready",
             "Getting Ready",
             {"activity:\"getting ready\"", "setting:bedroom", "subject:bouquet", "setting:home"}},
            {"ceremony", "Ceremony", {"activity:ceremony", "activity:vows", "setting:church", "subject:rings"}},
            {"portraits", "Portraits", {"activity:posing", "subject:couple", "setting:garden", "setting:outdoor"}},
            {"reception",
             "Reception",
             {"activity:toast", "activity:dancing", "subject:cake", "setting:venue", "sound:music", "activity:eating"}},
        },
        {
            {"details", "Dress and details", "wedding dress, shoes and rings laid out framing:detail", "getting-ready",
             policy(6)},
            {"hair-makeup", "Hair and makeup", "activity:\"getting ready\"", "getting-ready", policy(6)},
            {"dressing", "Getting dressed", "bride putting on her wedding dress", "getting-ready", policy(4)},
            {"arrivals", "Guests arriving", "guests arriving and taking their seats", "ceremony", policy(4)},
            {"processional", "Processional", "bride walking down the aisle", "ceremony", policy(3, all)},
            {"vows", "Vows", "vows promise love activity:vows speech:yes", "ceremony", policy(8, best, true)},
            {"rings", "Rings", "exchanging rings subject:rings", "ceremony", policy(3)},
            {"kiss", "First kiss", "couple kissing at the altar", "ceremony", policy(2, all)},
            {"recessional", "Recessional", "couple walking back up the aisle, guests cheering", "ceremony", policy(3)},
            {"portraits", "Couple portraits", "subject:couple activity:posing", "portraits", policy(8)},
            {"toasts", "Toasts", "toast speech microphone speech:yes", "reception", policy(12, best, true, true)},
            {"first-dance", "First dance", "couple's first dance", "reception", policy(4, all)},
            {"cake", "Cake", "cutting the wedding cake subject:cake", "reception", policy(3)},
            {"party", "Dance floor", "guests dancing activity:dancing", "reception", policy(8)},
            {"send-off", "Send-off", "sparklers, couple leaving, guests cheering", "reception", policy(3)},
        });
}

// Without chapters of its own, this pack leaves the choice to the others: taken together with the
// event pack, it comes first in builtIn, yet the event's chapters are used.
MomentPack makeProduct() {
    return MomentPack::make("product", {},
                            {
                                {"unboxing", "Unboxing", "activity:unboxing", {}, policy(4)},
                                {"demo", "Demo", "activity:demonstrating", {}, policy(6)},
                                {"hero", "Product shots", "subject:product framing:detail focus:sharp", {}, policy(8)},
                                {"desk", "Desk setup", "setting:desk framing:wide", {}, policy(3)},
                                {"to-camera", "To camera", "activity:talking speech:yes", {}, policy(8, best, true)},
                            });
}

// Only the answers row turns the speech flags on; the other three leave both at their default of
// false.
MomentPack makeInterview() {
    return MomentPack::make(
        "interview", {},
        {
            {"answers", "Interview answers", "activity:interview speech:yes", {}, policy(12, best, true, true)},
            {"listening", "Listening", "activity:listening", {}, policy(4)},
            {"hands", "Hands while talking", "activity:gesturing subject:hands", {}, policy(4)},
            {"set", "The set", "setting:set framing:wide", {}, policy(2)},
        });
}

// Shares no chapter key with the wedding pack. When both are chosen the wedding's chapters win,
// and the moments here lose their chapter in resolve but stay in the list.
MomentPack makeEvent() {
    return MomentPack::make(
        "event",
        {
            {"arrivals", "Arrivals", {"subject:banner", "subject:crowd", "activity:walking"}},
            {"program", "Program", {"activity:speech", "activity:presenting", "subject:stage", "setting:auditorium"}},
            {"social", "After", {"activity:eating", "activity:dancing", "activity:hugging", "sound:music"}},
        },
        {
            {"arrivals", "Arrivals", "people arriving at an event subject:crowd", "arrivals", policy(4)},
            {"signage", "Signage", "subject:banner", "arrivals", policy(3)},
            {"speakers", "Speakers", "activity:speech speech:yes", "program", policy(10, best, true, true)},
            {"stage", "Stage wide", "subject:stage framing:wide", "program", policy(3, all)},
            {"performance", "Performance", "activity:performing", "program", policy(6, all)},
            {"applause", "Applause", "activity:applauding sound:applause", "program", policy(4)},
            {"mingling", "Mingling", "people talking and laughing at a party", "social", policy(6)},
        });
}

MomentPack makeCommercial() {
    return MomentPack::make(
        "commercial", {},
        {
            {"talent", "Talent", "subject:model", {}, policy(8)},
            {"packshots", "Pack shots", "product on a clean background framing:detail focus:sharp", {}, policy(6)},
            {"logo", "Logo", "subject:logo,signage", {}, policy(3)},
            {"pours", "Pours and textures", "activity:pouring,applying", {}, policy(4)},
        });
}

// The interview pack has a row "hands" too; the pack prefix keeps "maker/hands" and
// "interview/hands" apart when both are chosen.
MomentPack makeMaker() {
    return MomentPack::make(
        "maker", {},
        {
            {"hands", "Hands at work", "activity:crafting,sewing,painting,sanding subject:hands", {}, policy(8)},
            {"materials", "Materials", "subject:yarn,fabric,tools,paint framing:detail", {}, policy(6)},
            {"finished", "The finished piece", "finished handmade piece held up to the camera", {}, policy(3)},
        });
}

} // namespace

// Row keys are not checked for duplicates, so a table has to keep them unique for the moment keys
// to be unique.
MomentPack MomentPack::make(std::string id, std::vector<ChapterDefinition> chapters, const std::vector<Row>& rows) {
    MomentPack pack{std::move(id), std::move(chapters), {}};
    pack.moments.reserve(rows.size());
    // Reads pack.id because id has been moved from by now. The row "wide" of the pack "core" gets
    // the key "core/wide".
    for (const auto& row : rows)
        pack.moments.push_back(Moment{pack.id + "/" + row.key, row.name, row.query, row.chapter, row.policy, pack.id});
    return pack;
}

// Function-local statics: the first caller builds each list, racing callers wait.
const MomentPack& MomentPack::core() {
    static const MomentPack pack = makeCore();
    return pack;
}

const std::vector<MomentPack>& MomentPack::builtIn() {
    // The order carries meaning: resolve walks this list, so it sets both the order of the moments
    // and which pack's chapters win.
    static const std::vector<MomentPack> packs{makeWedding(), makeProduct(),    makeInterview(),
                                               makeEvent(),   makeCommercial(), makeMaker()};
    return packs;
}

const std::vector<MomentPack>& MomentPack::all() {
    static const std::vector<MomentPack> packs = [] {
        // Copies the built-in packs, so a pack reached through all or named is a different object
        // from the one in builtIn or core. Compare packs by id or value, not by address.
        auto list = builtIn();
        list.push_back(core());
        return list;
    }();
    return packs;
}

// Returns null for an unknown id. Otherwise the pointer leads into the static list and must not be
// deleted.
const MomentPack* MomentPack::named(std::string_view id) {
    const auto& packs = all();
    const auto found = std::find_if(packs.begin(), packs.end(), [&](const MomentPack& pack) { return pack.id == id; });
    return found == packs.end() ? nullptr : &*found;
}

// Row 42 becomes "own/42". No pack in this file has the id "own", so such keys do not collide with
// those of the built-in moments.
std::string MomentPack::ownID(std::int64_t rowID) { return "own/" + std::to_string(rowID); }

// Reverses ownID: "own/42" gives 42, the same number that was passed in there. It goes by the key
// alone and does not look at the moment's pack, and a key such as "core/wide" gives nothing.
std::optional<std::int64_t> MomentPack::ownProject(const Moment& moment) {
    constexpr std::string_view prefix = "own/";
    if (!std::string_view(moment.key).starts_with(prefix)) return std::nullopt;
    return wholeNumberFromText(std::string_view(moment.key).substr(prefix.size()));
}

// Walks builtIn rather than ids, so the result follows the built-in order and unknown ids are
// ignored. An id of "core" has no effect, as core is added below in any case. With no ids the
// result is no chapters and the five core moments.
std::pair<std::vector<ChapterDefinition>, std::vector<Moment>> MomentPack::resolve(const std::set<std::string>& ids) {
    std::vector<const MomentPack*> taken;
    for (const auto& pack : builtIn())
        if (ids.contains(pack.id)) taken.push_back(&pack);

    std::vector<ChapterDefinition> chapters;
    for (const auto* pack : taken)
        if (!pack->chapters.empty()) {
            // Chapters come from a single pack, the first chosen one that has some; those of
            // different packs are not merged.
            chapters = pack->chapters;
            break;
        }
    std::set<std::string> chapterKeys;
    for (const auto& chapter : chapters) chapterKeys.insert(chapter.key);

    // Added only after the chapters are settled, so core comes last and its moments follow those
    // of the chosen packs.
    taken.push_back(&core());
    std::vector<Moment> moments;
    for (const auto* pack : taken)
        for (auto moment : pack->moments) {
            // Keeps the rule that a returned moment names either a returned chapter or none.
            if (moment.chapter && !chapterKeys.contains(*moment.chapter)) moment.chapter.reset();
            moments.push_back(std::move(moment));
        }
    return {std::move(chapters), std::move(moments)};
}

} // namespace tarnix

// Chapters and moments are folded in their stored order, so packs listing the same moments in
// another order are unequal and may hash differently.
std::size_t std::hash<tarnix::MomentPack>::operator()(const tarnix::MomentPack& pack) const noexcept {
    std::size_t seed = std::hash<std::string>{}(pack.id);
    for (const auto& chapter : pack.chapters)
        tarnix::hashCombine(seed, std::hash<tarnix::ChapterDefinition>{}(chapter));
    for (const auto& moment : pack.moments) tarnix::hashCombine(seed, std::hash<tarnix::Moment>{}(moment));
    return seed;
}
