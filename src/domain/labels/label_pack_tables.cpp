/*
 * Holds the built-in labels as constant rows of attribute, value and prompt, and turns them into
 * packs the first time LabelPack::all() is called. Each table goes through fromRows with an id, a
 * name and a detail line, and the resulting list is kept for the rest of the program.
 * LabelVocabulary::known() walks that list in order, takes the core pack and those whose id was
 * chosen, and keeps the first label of each attribute and value. The order of the packs therefore
 * decides which row wins when two share a key.
 */
#include "domain/labels/label_pack.h"

// The built-in label packs. Every prompt is what the text embedder encodes and
// every character enters the vocabulary stamp: change nothing here without
// meaning to relabel every studio.

namespace tarnix {

namespace {

// Attribute and value together form the key, so a value may recur under another attribute: "car"
// is both a subject and a setting, "screen" both a subject and a framing, and all four labels
// stand. The framing rows are found in this table alone. LabelVocabulary::stamp() joins the fields
// with "|", and no row contains that character, which keeps the fields apart.
constexpr LabelPack::Row coreRows[] = {
    {"subject", "woman", "a woman"},
    {"subject", "man", "a man"},
    {"subject", "child", "a small child or toddler"},
    {"subject", "baby", "a baby"},
    {"subject", "crowd", "a crowd of people"},
    {"subject", "couple", "a couple together"},
    {"subject", "hands", "a person's hands"},
    {"subject", "dog", "a dog"},
    {"subject", "cat", "a cat"},
    {"subject", "food", "food on a plate"},
    {"subject", "drink", "a drink in a glass"},
    {"subject", "table", "a laid table setting with glasses and cutlery"},
    {"subject", "candles", "candles"},
    {"subject", "car", "a car"},
    {"subject", "phone", "a phone screen"},
    {"subject", "screen", "a computer screen"},
    {"subject", "paper", "a document or drawing on paper"},
    {"subject", "book", "a book"},
    {"subject", "building", "a building"},
    {"subject", "landscape", "a wide natural landscape"},
    {"subject", "sky", "the sky"},
    {"subject", "water", "a lake, a river, or the sea"},
    {"subject", "plants", "plants or trees"},
    {"setting", "indoor", "a room indoors"},
    {"setting", "outdoor", "outdoors in daylight"},
    {"setting", "home", "a living room at home"},
    {"setting", "kitchen", "a kitchen"},
    {"setting", "office", "an office or desk"},
    {"setting", "bedroom", "a bedroom"},
    {"setting", "city", "a city street"},
    {"setting", "forest", "a forest or woods"},
    {"setting", "garden", "a garden or park"},
    {"setting", "beach", "a beach"},
    {"setting", "mountains", "mountains or hills"},
    {"setting", "restaurant", "a restaurant or bar"},
    {"setting", "shop", "inside a shop or store"},
    {"setting", "car", "inside a car"},
    {"setting", "studio", "a photography or video studio with lighting"},
    {"framing", "closeup", "a close-up shot of a face"},
    {"framing", "medium", "a medium shot of a person"},
    {"framing", "wide", "a wide shot of a scene"},
    {"framing", "aerial", "an aerial drone shot from above"},
    {"framing", "detail", "a macro detail shot of an object"},
    {"framing", "overhead", "a flat lay shot looking straight down at a table top"},
    {"framing", "pov", "a point of view shot from the wearer of the camera"},
    {"framing", "screen", "a screen recording of a computer desktop"},
    {"activity", "talking", "a person talking to the camera"},
    {"activity", "walking", "a person walking"},
    {"activity", "running", "a person running"},
    {"activity", "sitting", "a person sitting"},
    {"activity", "eating", "people eating a meal"},
    {"activity", "cooking", "a person cooking"},
    {"activity", "driving", "driving a car"},
    {"activity", "typing", "a person typing on a keyboard"},
    {"activity", "writing", "a person writing or drawing"},
    {"activity", "reading", "a person reading"},
    {"activity", "laughing", "a person laughing"},
    {"activity", "hugging", "people hugging"},
    {"activity", "kissing", "a couple kissing"},
    {"activity", "playing", "playing a sport or a game"},
    {"activity", "posing", "a person posing for a photo"},
    {"activity", "dancing", "people dancing"},
    {"activity", "filming", "a person holding a camera and filming"},
};

// A value may hold a space, as "getting ready" does. It is part of the key as written, so a user's
// row meant to adjust this label must carry the same text.
constexpr LabelPack::Row weddingRows[] = {
    {"subject", "bride", "a bride in a wedding dress"},
    {"subject", "groom", "a groom in a suit"},
    {"subject", "cake", "a wedding cake"},
    {"subject", "bouquet", "a bouquet of flowers"},
    {"subject", "rings", "wedding rings"},
    {"setting", "church", "inside a church"},
    {"setting", "venue", "a wedding venue or ballroom"},
    {"activity", "ceremony", "a wedding ceremony"},
    {"activity", "vows", "a couple exchanging vows at an altar"},
    {"activity", "toast", "people raising glasses in a toast"},
    {"activity", "getting ready", "a person doing hair or makeup"},
};

// The value "product" equals the id of its pack, but the two never meet: ids are compared with the
// chosen packs, values only with the values of other labels.
constexpr LabelPack::Row productRows[] = {
    {"subject", "product", "a product held up to the camera"},
    {"subject", "packaging", "a cardboard box or product packaging"},
    {"subject", "gadget", "a small electronic gadget or device"},
    {"subject", "keyboard", "a computer keyboard"},
    {"subject", "camera", "a camera or lens"},
    {"setting", "desk", "a desk setup with a monitor and a microphone"},
    {"activity", "unboxing", "a person opening a box and taking a product out of it"},
    {"activity", "demonstrating", "a person holding a product and showing how it works"},
    {"activity", "assembling", "a person assembling or repairing something"},
};

// The row activity/speech is also in eventRows, with the same prompt. When both packs are chosen,
// known() keeps this one, because the interview pack comes earlier in all(). Keep the two prompts
// alike, or the text behind "speech" will depend on which packs a project has chosen.
constexpr LabelPack::Row interviewRows[] = {
    {"subject", "microphone", "a microphone"},
    {"setting", "set", "an interview set with a lit background"},
    {"activity", "speech", "a person giving a speech with a microphone"},
    {"activity", "interview", "a seated person answering an off camera interviewer"},
    {"activity", "listening", "a person listening and nodding"},
    {"activity", "gesturing", "a person gesturing with their hands while speaking"},
    {"activity", "presenting", "a person presenting to an audience"},
};

// Chosen beside the interview pack, these eight rows add only seven labels, since activity/speech
// is already taken. Chosen without it, all eight count.
constexpr LabelPack::Row eventRows[] = {
    {"subject", "stage", "a lit stage"},
    {"subject", "instrument", "a musical instrument"},
    {"subject", "banner", "a banner or a sign at an event"},
    {"setting", "auditorium", "an auditorium or conference hall"},
    {"activity", "speech", "a person giving a speech with a microphone"},
    {"activity", "performing", "a band performing on stage"},
    {"activity", "singing", "a person singing into a microphone"},
    {"activity", "applauding", "an audience clapping"},
};

// The subject "signage" reads much like "banner" in the event pack, but only equal keys are
// merged, so a project with both packs has both labels.
constexpr LabelPack::Row commercialRows[] = {
    {"subject", "model", "a model posed for an advertisement"},
    {"subject", "logo", "a brand logo"},
    {"subject", "signage", "a shop sign or storefront signage"},
    {"setting", "warehouse", "a warehouse or workshop interior"},
    {"activity", "pouring", "a liquid being poured"},
    {"activity", "applying", "a person applying a cosmetic product to their skin"},
};

// Keys are compared as whole texts, so the subject "paint" and the activity "painting" do not get
// in each other's way. A comma within a prompt separates nothing; the prompt is one text.
constexpr LabelPack::Row makerRows[] = {
    {"subject", "yarn", "yarn or wool"},
    {"subject", "fabric", "fabric or textile"},
    {"subject", "tools", "hand tools on a workbench"},
    {"subject", "paint", "paint and brushes"},
    {"activity", "crafting", "a person knitting, crocheting, or doing a craft with their hands"},
    {"activity", "sewing", "a person sewing"},
    {"activity", "painting", "a person painting"},
    {"activity", "sanding", "a person sanding or cutting wood"},
};

} // namespace

// Callers get a reference to one shared list that is never changed after it is built, so addresses
// of its elements stay valid. LabelVocabulary::known() relies on this: it recognises the core pack
// by comparing an element's address with that of core(), which must therefore refer to an element
// of this list and not to a copy.
const std::vector<LabelPack>& LabelPack::all() {
    // Built once, on the first call, and C++ makes that safe when several threads arrive together.
    // Each array becomes a span of its own length, so a new row needs no count to be updated.
    // Changing an id cuts off the projects that chose the pack by it, while the name and the
    // detail do not enter the stamp.
    static const std::vector<LabelPack> packs{
        fromRows("core", "Core", "Words that are true of any footage.", coreRows),
        fromRows("wedding", "Weddings", "Ceremony, reception, getting ready.", weddingRows),
        fromRows("product", "Product & Review", "Unboxing, demos, desk shots.", productRows),
        fromRows("interview", "Interview & Doc", "Sit-downs, pieces to camera.", interviewRows),
        fromRows("event", "Events & Performance", "Stages, crowds, live music.", eventRows),
        fromRows("commercial", "Commercial", "Brands, packshots, talent.", commercialRows),
        fromRows("maker", "Making & Craft", "Hands, materials, work in progress.", makerRows),
    };
    return packs;
}

} // namespace tarnix
