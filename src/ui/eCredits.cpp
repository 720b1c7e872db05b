/*
 * Runs the credits from a fixed sequence to moving text lines. The pattern and the key tables are
 * turned once into a shared list of entries, and begin() converts that list into texts and scales
 * and builds a pool of reusable lines. After start(), update() does the work on each tick: it
 * fades the background, moves the active lines, hands the next entry to a free line through
 * spawn() and, once the entries are used up and the pool is idle, sends "finished" to the owner.
 * begin() has to come before start(), because start() only switches on what begin() made.
 * restart() rewinds the roll and hides it.
 */
#include "ui/eCredits.h"

#include "core/Application.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "render/Bitmap.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/UI.h"
#include "ui/fonts.h"

#include <cstdio>

E_REGISTER_CLASS(eCredits, 0x3b601778, Gadget, &eCredits::handler)

namespace {

const eQuat kNoTurn(0, 0, 0, 1);

// Gives all vertices of the plane one colour. A plane without a geometry set, or a set without a
// colour array, is left as it is.
void setVertexColours(egeo::Plane* plane, const eRGBAColor& c)
{
    if (eGeoSet* set = plane->getGeoSet())
        if (set->colors)
            for (int v = 0; v < set->colors->count; ++v)
                set->colors->data[v] = c;
}

// The order of the roll: H a heading, n a name line, a full stop a blank line.
constexpr const char kPattern[] =
    "H.HH..Hn.Hn.Hnn.Hn.Hn.Hn.Hnnnn.Hnn.Hn.Hnn.Hn.Hnn.Hnnnnnnn...H.H.Hn.Hn.Hn.Hn.HH.Hn.Hn.Hn.Hn.Hn.HHn.Hn."
    "HHn.Hn.Hn.Hn.Hn.Hn.H.Hn.Hn.Hnn.Hn.Hn.Hn.H.Hn.Hn.Hn.Hn.Hn.Hn.HHn.Hn.Hnn.Hn.Hn.Hn.Hnnnn.Hn.Hn.Hn.Hnnn."
    "Hn.Hn.Hnn.";

// The headings in order. The studio, its web address and the publisher are
// named by the language table like everyone else.
constexpr const char* kHeadings[] = {
    "cr_credits",
    "cr_studio_name",
    "cr_studio_web_address",
    "cr_producer",
    "cr_lead_programmer",
    "cr_programmers",
    "cr_tools_programmer",
    "cr_game_designer",
    "cr_concept_art_and_character_designer",
    "cr_level_designers",
    "cr_character_modeling_and_animation",
    "cr_lead_2d_artist",
    "cr_sound_and_music",
    "cr_general_manager",
    "cr_business_development",
    "cr_special_thanks",
    "cr_publisher_name",
    "cr_product_develeopement",
    "cr_assistant_producer",
    "cr_Executive_Producer",
    "cr_Director_of_Technology",
    "cr_Project_Planning_Coordinator",
    "cr_Sales",
    "cr_Communication",
    "cr_Brand_Manager",
    "cr_Director_of_Global_Brand_Management",
    "cr_vice_president_of_global_brand_management",
    "cr_Senior_Vice_President_Marketing",
    "cr_Director_of_Public_Relations",
    "cr_Vice_President_of_Marketing_Creative_Services",
    "cr_Creative_Services",
    "cr_Vice_President_North_American_Sales",
    "cr_Executive_Vice_President_North_American_Sales",
    "cr_North_American_Sales",
    "cr_Vice_President_Corporate_Communication",
    "cr_National_Channel_Marketing_Manager",
    "cr_Director_of_Media",
    "cr_Internet_Development_Group",
    "cr_Director_of_IT_and_Web_Strategy",
    "cr_OPERATIONS",
    "cr_Vice_President_Operations",
    "cr_Director_of_Manufacturing",
    "cr_Senior_Buyer",
    "cr_Lead_Senior_Buyer",
    "cr_Manufacturing_Buyer",
    "cr_Traffic_Manager",
    "cr_QUALITY_ASSURANCE_AND_SUPPORT",
    "cr_Manager_of_Publishing_Support",
    "cr_IT_Manager_Western_Region",
    "cr_Manager_of_Technical_Support",
    "cr_QA_Testing_Supervisor",
    "cr_Lead_Tester",
    "cr_Assistant_Lead",
    "cr_Manager_Engineering_Services_and_Compatibility_Lab",
    "cr_Compatibility_Lab",
    "cr_Engineering_Services_Specialist",
    "cr_Engineering_Services_Technicians",
    "cr_Beta_Testing_Administrator",
    "cr_Senior_Compatibility_Analyst",
    "cr_Compatibility_Test_Lead",
    "cr_Compatibility Analysts",
    "cr_Director_Strategic_Relations",
    "cr_Strategic_Relations_Specialist",
    "cr_Senior_Manager_Strategic_Relations",
    "cr_Voice_acting",
    "cr_Casting_Directing",
    "cr_Recording Studio",
    "cr_Special_Thanks",
};

// The name lines are people, "pr_01" onwards, except the last three: the
// recording studio and two thank-yous that are no single person.
constexpr const char* kLastNames[] = {"cr_recording_studio_name", "cr_thanks_families", "cr_thanks_players"};

// Reads the pattern twice. The first pass counts the name lines so that the second can tell how
// far each one is from the end, which decides between a numbered key and one of the last names.
void buildSequence(eArray<eCreditEntry>& out)
{
    constexpr int kHeadingCount = int(sizeof kHeadings / sizeof kHeadings[0]);
    constexpr int kLastCount = int(sizeof kLastNames / sizeof kLastNames[0]);
    int names = 0;
    for (const char* p = kPattern; *p; ++p)
        names += *p == 'n';
    int heading = 0, name = 0;
    for (const char* p = kPattern; *p; ++p) {
        eCreditEntry e;
        if (*p == 'H') {
            e.heading = true;
            // A heading beyond the table gets an empty key but is still counted, so the check
            // after the loop can report the mismatch.
            if (heading < kHeadingCount)
                e.key = kHeadings[heading];
            ++heading;
        } else if (*p == 'n') {
            // Runs from the number of names down to 1. With three last names, the third line from
            // the end has fromEnd 3 and takes index 0, and the final one has fromEnd 1 and takes
            // index 2.
            const int fromEnd = names - name;
            if (fromEnd <= kLastCount) {
                e.key = kLastNames[kLastCount - fromEnd];
            } else {
                // Keys count from 1, so name 0 becomes "pr_01". The width of two is a minimum, and
                // a hundredth name would give "pr_100".
                char key[16];
                std::snprintf(key, sizeof key, "pr_%02d", name + 1);
                e.key = key;
            }
            ++name;
        }
        // A full stop adds an entry too, with an empty key and no heading mark. It later takes a
        // pool line and a spawn interval like a written line, and that makes the gap on the
        // screen.
        out.add(e);
    }
    if (heading != kHeadingCount)
        errorf("eCredits: %d headings in the pattern, %d keys.", heading, kHeadingCount);
}

} // namespace

// ---- createRectangle

egeo::Plane* createRectangle(eMaterial* material, const ePoint4& colour, float width, float height)
{
    auto* plane = new egeo::Plane(eString("eAskYesNoBackground"), nullptr, material, width, height, true, 1, AXIS_Z);
    plane->setALBox(nullptr);
    // Components outside 0 to 1 (and NaN) are held to a byte's range.
    const auto byte = [](float c) {
        // 0.5 gives 127.5, which the cast cuts to 127. The test below asks for v > 0 rather than v
        // < 0, since a NaN fails each comparison and so ends as 0.
        const float v = c * 255.0f;
        return static_cast<unsigned char>(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);
    };
    setVertexColours(plane, eRGBAColor{byte(colour.x), byte(colour.y), byte(colour.z), byte(colour.w)});
    return plane;
}

// ---- eCreditsText

eCreditsText::eCreditsText(eEnvironment* group)
{
    textField = new eTextField(eCredits::kTextLetters);
    textField->setName("Credits");
    textField->x = 0.0f;
    textField->y = 0.0f;
    textField->scale = eCredits::kLineScale;
    transform = new eTransform;
    transform->setName("CreditsTransform");
    transform->attachChild(textField, -1);
    if (group)
        group->attachChild(transform, -1);
    textField->setText("");
    // The field stays disabled until spawn() hands the line its first entry.
    textField->flags &= ~NODE_ENABLED;
    active = false;
}

// The header only forward-declares the text field and transform types, so the destructor is
// defined here, where their full definitions are included.
eCreditsText::~eCreditsText() = default;

// ---- eCredits

const eArray<eCreditEntry>& eCredits::sequence()
{
    static eArray<eCreditEntry> made;
    // The initializer of this static runs on the first call only, after made has been constructed.
    // Later calls return the same filled array, so the reference stays good.
    static const bool built = (buildSequence(made), true);
    (void)built;
    return made;
}

eCredits::eCredits() = default;

// The group stays in the overlay, which owns it.
eCredits::~eCredits() = default;

void eCredits::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    // The overlay is found by its type, not by a name. The code below uses it without another
    // test, so begin() depends on error() not returning.
    auto* overlay = scene ? static_cast<eGroup*>(scene->findNode(&eOrtho2D::_TypeInfo)) : nullptr;
    if (!overlay)
        error("No 2D overlay (eOrtho2D) in the scene for the credits of actor %s",
              actor ? *actor->getName() : "<none>");

    creditsGroup = new eEnvironment(eString("UntitledEnvironment"));
    overlay->attachChild(creditsGroup, 0);

    // One white cell: the vertex colours give the rectangle its colour.
    eRef<eBitmap> white(new eCheckerboard(8, 8, 8, 8, eBitmap::RGBX8, 0xFFFFFFFFu, 0xFF000000u));
    backgroundMaterial = new eMaterial(static_cast<eTexture*>(new eTexture(white)));
    // Replaces the mode bits under TM_MASK with blending, which sits one bit up in the flags, and
    // leaves the other flags alone. Blending is what lets the fading alpha of the background show
    // the scene behind it.
    backgroundMaterial->flags = (backgroundMaterial->flags & ~eMaterial::TM_MASK) | eMaterial::TWO_SIDED |
                                (eMaterial::TM_BLEND << 1);

    // Only the background hangs under this transform. The text lines are attached to the group
    // itself, so its offset does not move them.
    creditsTransform = new eTransform;
    creditsTransform->local = eSRP(kNoTurn, ePoint3(0.0f, 100.0f, 0.0f), -1.0f);

    background = new egeo::Plane(eString("eAskYesNoBackground"), nullptr, backgroundMaterial, 640.0f, 480.0f, true,
                                 1, AXIS_Z);
    background->setALBox(nullptr);
    setVertexColours(background, eRGBAColor{0, 0, 51, 127});
    background->setAlpha(0.0f);
    creditsTransform->attachChild(background, -1);
    creditsGroup->attachChild(creditsTransform, 0);

    // The pool and the text arrays are cleared before they are filled, so that a repeated begin()
    // does not append a second set.
    texts.empty();
    for (int i = 0; i < kPoolSize; ++i)
        texts.add(eRef<eCreditsText>(new eCreditsText(creditsGroup)));

    creditTexts.empty();
    scales.empty();
    initializeTexts();
}

// creditTexts and scales are parallel arrays that spawn() reads with one index, so both must grow
// together. The text is converted here and stored, so a later change of language does not reach
// entries already added.
void eCredits::add(const eString& key, float scale)
{
    scales.add(scale);
    creditTexts.add(key.isEmpty() ? eStringW() : theLang.convert(key, true));
}

void eCredits::addText(const eString& key)
{
    add(key, kLineScale);
}

void eCredits::addBigText(const eString& key)
{
    add(key, kHeadingScale);
}

// Appends to whatever the arrays hold, so the caller clears them first.
void eCredits::initializeTexts()
{
    for (const eCreditEntry& e : sequence()) {
        if (e.heading)
            addBigText(e.key);
        else
            addText(e.key);
    }
}

// Restarts the fade but leaves the lines, the timer and the next entry alone. Rewinding those is
// the job of restart().
void eCredits::start()
{
    backgroundAlpha = 0.0f;
    running = true;
    if (creditsGroup)
        creditsGroup->flags |= NODE_ENABLED;
    if (eApplication::_Current) {
        eMsg enable("enableBackToHubInMenu");
        send(eApplication::_Current, &enable);
    }
}

void eCredits::restart()
{
    running = false;
    spawnTimer = 0.0f;
    nextEntry = 0;
    for (eCreditsText* line : texts) {
        line->active = false;
        // The field itself remains enabled, and it shows nothing because its text is empty.
        line->textField->setText("");
    }
    if (creditsGroup)
        creditsGroup->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
}

// Puts the next entry on a free line below the screen. The caller makes sure that the line is
// inactive and that nextEntry is a valid index.
void eCredits::spawn(eCreditsText* line)
{
    const int i = nextEntry;
    line->text = creditTexts[i];
    line->scale = scales[i];
    line->active = true;
    line->x = 0.0f;
    eTextField* field = line->textField;
    if (!field->font)
        field->font = theFont;
    if (field->font) {
        // Fitting may change the line's own scale and x, while y only takes a result that is not
        // used, as each line starts at kStartY. Without a font, x stays 0 and the stored scale is
        // used unchanged.
        float y = 0.0f;
        getCenterAndScale(field->font, line->text, line->scale, line->x, y, kMaxWidth);
    }
    line->y = kStartY;
    line->z = 0.0f;
    field->flags |= NODE_ENABLED;
    field->x = 0.0f;
    field->y = 0.0f;
    field->scale = line->scale;
    field->setText(*line->text);
    line->transform->local.position = ePoint3(line->x, line->y, line->z);
    // The stored scale tells a heading, whatever fitting made of it.
    const float c = scales[i] == kHeadingScale ? 1.0f : 0.9f;
    // The exact comparison above works because add() stored the constant itself, not a computed
    // value. The factor goes into the fourth component as well as the three colours.
    field->setColor(ePoint4(c, c, c, c), -1);

    // The roll stops one short of the end: with four entries, 0, 1 and 2 are spawned, and then
    // nextEntry is 3 and the timer drops to kNoMoreSpawns. The entry left out here is the blank
    // line that closes the pattern.
    if (++nextEntry >= creditTexts.length() - 1) {
        nextEntry = 0;
        spawnTimer = kNoMoreSpawns;
    } else {
        spawnTimer = 0.0f;
    }
}

// One tick of the roll. Lines are moved and retired before a new one is spawned, so a line that
// has just left the screen can be reused in the same tick.
void eCredits::update(eAnimate* animation)
{
    if (!running)
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    spawnTimer += dt;
    // The alpha is applied before it grows, so the first tick after start() draws the background
    // fully clear. At 0.005 per unit it reaches 0.25 after 50 units.
    if (background)
        background->setAlpha(backgroundAlpha);
    backgroundAlpha += kFadeSpeed * dt;
    if (backgroundAlpha > kFullAlpha)
        backgroundAlpha = kFullAlpha;

    for (eCreditsText* line : texts) {
        if (!line->active)
            continue;
        // A smaller y is higher on the screen. The way from 500 to -50 takes about 367 units at
        // 1.5 per unit, and with more than 25 units between spawns about 15 lines are under way at
        // once, which is the size of the pool.
        line->y -= kRiseSpeed * dt;
        if (line->y < kRetireY) {
            line->textField->setText("");
            line->active = false;
        } else {
            line->transform->local.position = ePoint3(line->x, line->y, line->z);
        }
    }

    // A sequence of fewer than two entries has nothing to spawn.
    if (spawnTimer > kSpawnInterval && creditTexts.length() > 1) {
        // At most one line is spawned per tick. If none is free, the timer stays above the
        // interval and the next tick tries again.
        for (eCreditsText* line : texts)
            if (!line->active) {
                spawn(line);
                break;
            }
    }

    // During the roll the timer is never negative, so this holds only after the last spawn has set
    // it to -100000. The remaining lines need some 367 units to leave, far fewer than the 99000
    // that would lift the timer back to the mark.
    if (spawnTimer < kDrainMark) {
        for (eCreditsText* line : texts)
            if (line->active)
                return;
        // Cleared before the message goes out, so that a start() called in answer to "finished" is
        // not undone. The group stays enabled, and the background with it, until restart().
        running = false;
        if (Actor* actor = getOwner()) {
            eMsg finished("finished");
            send(actor, &finished);
        }
    }
}

int eCredits::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("finished", nullptr);
            e->enumMsg("start", nullptr);
            e->enumMsg("addText", &eString2::_TypeInfo);
            e->enumMsg("addBigText", &eString2::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* credits = static_cast<eCredits*>(self);
    if (credits && msg->name == "start") {
        credits->start();
        return 1;
    }
    // Scripts may not change the sequence: answered, nothing more.
    if (credits && (msg->name == "addText" || msg->name == "addBigText"))
        return 1;
    return Gadget::_TypeInfo.handler(self, msg);
}
