// eCredits: rolls the credits over the level's 2D overlay. Begin builds a dim
// background and a pool of fifteen text lines and turns the fixed credit
// sequence into texts of the current language; "start" fades the background
// in and lets the entries rise from below the screen one after another,
// headings large and white, names smaller and grey. When the last one has
// left the screen the actor hears "finished".
//
// The file also holds createRectangle, the maker of the coloured screen
// rectangles that the yes/no question draws its panel and highlight with.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/StringW.h"
#include "render/egeo.h"
#include "script/Gadget.h"

#include <cstdint>

class eEnvironment;
class eMaterial;
class eTextField;
class eTransform;

// A flat rectangle named "eAskYesNoBackground" facing z, with that material
// and size, one texture-coordinate array, no collision box, and every vertex
// the colour × 255, each component truncated to a byte.
egeo::Plane* createRectangle(eMaterial* material, const ePoint4& colour, float width, float height);

// One line of the credits' pool: a text field under a transform of its own.
class eCreditsText : public eRefCounter {
public:
    // "CreditsTransform", a child of the credits group.
    eRef<eTransform> transform;
    bool active = false;
    // "Credits", 40 letters.
    eRef<eTextField> textField;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    eStringW text;
    float scale = 0.0f;

    // Made empty, disabled and inactive on the group.
    explicit eCreditsText(eEnvironment* group);
    ~eCreditsText() override;
};

// One entry of the credit sequence: a language key (empty for a blank line)
// and whether it is a heading.
struct eCreditEntry {
    eString key;
    bool heading = false;
};

class eCredits : public Gadget {
    E_TYPE(eCredits)
    E_HANDLER()
public:
    static constexpr int kPoolSize = 15;
    static constexpr int kTextLetters = 40;
    static constexpr float kHeadingScale = 0.6f;
    static constexpr float kLineScale = 0.5f;
    // Scene units between two entries, rise per unit, where lines start and
    // where they leave, the widest text.
    static constexpr float kSpawnInterval = 25.0f;
    static constexpr float kRiseSpeed = 1.5f;
    static constexpr float kStartY = 500.0f;
    static constexpr float kRetireY = -50.0f;
    static constexpr float kMaxWidth = 550.0f;
    static constexpr float kFullAlpha = 0.25f;
    static constexpr float kFadeSpeed = 0.005f;
    // The spawn timer after the last spawn; below the drain mark the roll
    // ends as soon as no line is left.
    static constexpr float kNoMoreSpawns = -100000.0f;
    static constexpr float kDrainMark = -1000.0f;

    eRef<eTransform> creditsTransform;
    eRef<eMaterial> backgroundMaterial;
    eRef<egeo::Plane> background;
    eRef<eEnvironment> creditsGroup;
    eArray<eRef<eCreditsText>> texts;
    eArray<eStringW> creditTexts;
    eArray<float> scales;
    int32_t nextEntry = 0;
    bool running = false;
    float spawnTimer = 0.0f;
    float backgroundAlpha = 0.0f;

    eCredits();
    ~eCredits() override;

    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    void start();
    // Appends an entry: its converted text (empty for an empty key) and scale.
    void addText(const eString& key);
    void addBigText(const eString& key);
    // The whole credit sequence, in order.
    void initializeTexts();

    // The credit sequence, made once from its pattern and keys.
    static const eArray<eCreditEntry>& sequence();

private:
    void add(const eString& key, float scale);
    void spawn(eCreditsText* line);
};

extern unsigned eCredits_ClassID;
