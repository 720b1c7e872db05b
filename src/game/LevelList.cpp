/*
 * Keeps the player's progress per level and carries it from one visit to the next. The list files
 * are turned into level entries by parseOption. When a level starts, beginSession walks the scene,
 * sorts its actors into persistent and other ones, and lets the level's begin reapply what was
 * recorded; syncSession and endSession call end to record it again. A persistent actor is known
 * only by its position in that walk, so the walk must give the same order on each load. Items are
 * recognised by asking the actors themselves, and the persistent floats can mark an item collected
 * in place of the gone set.
 */
#include "game/LevelList.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/PPTokenizer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

// The constructor runs newGame, which reads _DefaultNumItems although that is defined after this
// object. The array is zero-initialised before constructors of globals run, so newGame finds zeros
// there.
eLevelList theGame;
int eLevelList::_DefaultNumItems[E_MAX_ITEMS_TO_COLLECT] = {};

namespace {

// The same six characters as isspace in the C locale, but compared directly, so a negative char
// from 8-bit text is valid input.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// For "  ab " from stops at 2 and to at 4, giving mid(2, 2). For text of blanks only, from reaches
// to, the second loop does not run and the result is empty.
eString trim(const eString& s)
{
    const char* t = *s;
    int from = 0;
    int to = s.length();
    while (from < to && isBlank(t[from]))
        ++from;
    while (to > from && isBlank(t[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// The text between the quotes of `prefix` "text", or false when the line does
// not have that shape (longer than 9 characters, closing quote last).
bool quotedText(const eString& line, const char* prefix, eString& text)
{
    // The fixed indices rely on both prefixes in use, "+level:" and "+items:", being 7 characters
    // long: the opening quote is at 7 and the text starts at 8. The shortest accepted line is
    // +level:"a" with 10 characters, which yields mid(8, 1).
    const int n = line.length();
    if (n <= 9 || !line.startsWith(prefix) || (*line)[7] != '"' || (*line)[n - 1] != '"')
        return false;
    text = line.mid(8, n - 9);
    return true;
}

// One count field: digits only, within 32 bits.
int parseCount(const eString& field)
{
    // Wider than the result so that the next digit cannot overflow before the check: value is at
    // most 0x7fffffff when it is multiplied by 10. For "2147483648" the last digit trips the
    // limit. An empty field has no digits and gives 0.
    long long value = 0;
    for (const char* c = *field; *c; ++c) {
        if (*c < '0' || *c > '9')
            errorf("parse error <%s> <%c>.", *field, *c);
        value = value * 10 + (*c - '0');
        if (value > 0x7fffffff)
            errorf("parse error <%s> <%c>.", *field, *c);
    }
    return int(value);
}

void parseCounts(const eString& text, int counts[E_MAX_ITEMS_TO_COLLECT])
{
    // Missing fields count as 0: "5" gives 5, 0, 0 and "5,,7" gives 5, 0, 7. With "1,2,3,4" the
    // third comma leaves at on the 4 after the loop, which is then reported as junk.
    int at = 0; // start of the next field; -1 once the text is used up
    for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t) {
        if (at < 0) {
            counts[t] = 0;
            continue;
        }
        const int comma = text.findChar(',', at);
        const int end = comma < 0 ? text.length() : comma;
        counts[t] = parseCount(trim(text.mid(at, end - at)));
        at = comma < 0 ? -1 : comma + 1;
    }
    if (at >= 0)
        std::fprintf(stderr, "WARNING: junk at end of content: <%s>.\n", *text.mid(at, text.length() - at));
}

// The collected mark of an item tied to a persistent float.
bool isPfCollected(const eLevelList& list, Actor* actor, const eItemInfo& info)
{
    if (info.pfID == 0)
        return false;
    // getItemInfo takes the id from 8 bits, so it can be as high as 255 while there are only 32
    // floats. Id 0 has already returned, which is why float 0 cannot mark an item.
    if (info.pfID >= E_MAX_PERSISTENT_FLOATS)
        errorf("%s: pfID(%i) out of range.", *actor->getFullName(), info.pfID);
    return list.persistentFloats[info.pfID] > 0;
}

// The display names are wide; the listing is 8-bit text.
eString narrow(const eStringW& w)
{
    // Codes below 256 keep their value as one byte; a larger one becomes a single question mark,
    // so the length stays the same.
    eString s;
    for (const unsigned short* c = *w; *c; ++c)
        s += char(*c < 256 ? *c : '?');
    return s;
}

} // namespace

// ---- eLevelDesc

eLevelDesc::eLevelDesc(const eString& text)
{
    // "a; b; c; d" gives the name "a" and the aliases "c" and "d". In the loop semi is the
    // separator before the current alias, and the text runs to the next separator or to the end.
    int semi = text.findChar(';');
    name = trim(semi < 0 ? text : text.left(semi));
    if (semi < 0)
        return;
    // The second field is not kept.
    semi = text.findChar(';', semi + 1);
    while (semi >= 0) {
        const int next = text.findChar(';', semi + 1);
        const int end = next < 0 ? text.length() : next;
        aliases.add(trim(text.mid(semi + 1, end - semi - 1)));
        semi = next;
    }
}

// With trackedCount at 0, the next begin finds a different count for any level that has tracked
// actors and so ignores the gone set.
void eLevelDesc::clearProgress()
{
    for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
        collectedItems[t] = 0;
    accessible = false;
    trackedCount = 0;
    for (unsigned& w : goneSet)
        w = 0;
}

// Bits of the gone set go by index in tracked, so the list must be in the order it had when end
// recorded it; only the count is compared. Running from the last index down handles an actor's
// descendants before the actor itself, as the list is in pre-order.
void eLevelDesc::begin(const eActorList& tracked, eActorList& items, const eArray<Actor*>& others, bool countMaxItems)
{
    accessible = true;
    // Another count means the level's actors changed: the old set says nothing.
    const bool goneSetApplies = tracked.count == trackedCount && trackedCount <= E_MAX_ACTORS_PER_LEVEL;
    for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t) {
        // In this mode the maxima from "items.ini" are replaced by what the level's actors
        // declare, so they are zeroed first and then summed below.
        if (countMaxItems)
            maxItems[t] = 0;
        collectedItems[t] = 0;
    }
    for (int i = tracked.count - 1; i >= 0; --i) {
        // An actor may be destroyed while others are finalised. Its weak reference then reads
        // null, but its index is still used up, so the remaining bits stay matched to their
        // actors.
        Actor* actor = tracked[i].get();
        if (!actor)
            continue;
        bool gone = goneSetApplies && isGone(i);
        if (gone) {
            eMsg msg("finalize");
            actor->finalize(&msg);
        }
        eItemInfo info;
        if (!eLevelList::getItemInfo(actor, info))
            continue;
        if (countMaxItems)
            maxItems[info.type] += info.count;
        // The float is asked only if the gone bit did not already decide, so an item marked both
        // ways is counted once.
        if (!gone)
            gone = isPfCollected(theGame, actor, info);
        if (gone)
            collectedItems[info.type] += info.count;
    }
    items.create(0, 0);
    // These actors are not persistent and have no bit in the gone set; a persistent float is the
    // only thing that marks them collected.
    for (int i = others.count - 1; i >= 0; --i) {
        Actor* actor = others[i];
        eItemInfo info;
        if (!eLevelList::getItemInfo(actor, info))
            continue;
        if (countMaxItems)
            maxItems[info.type] += info.count;
        if (isPfCollected(theGame, actor, info))
            collectedItems[info.type] += info.count;
        items.add(eWeakRef<Actor>(actor));
    }
}

void eLevelDesc::end(const eActorList& tracked, const eActorList& items)
{
    // The gone set has 16 words of 32 bits, so index 512 would make setGone write past its end.
    // The check has to come before the loop.
    if (tracked.count > E_MAX_ACTORS_PER_LEVEL)
        errorf("%s: too many actors: %i (increase E_MAX_ACTORS_PER_LEVEL = %i)", *name, tracked.count,
               E_MAX_ACTORS_PER_LEVEL);
    // The count, the set and the totals are rebuilt from nothing, so end can run several times in
    // one session without adding anything twice.
    trackedCount = tracked.count;
    for (unsigned& w : goneSet)
        w = 0;
    for (int& c : collectedItems)
        c = 0;
    for (int i = 0; i < tracked.count; ++i) {
        Actor* actor = tracked[i].get();
        if (!actor)
            continue;
        Namespace* ns = actor->getNamespace();
        // An actor counts as gone when its namespace reports its active path as terminal. An actor
        // without a namespace can still be collected through its float.
        bool gone = ns && ns->checkIfActivePathIsTerminal(actor);
        if (gone)
            setGone(i);
        eItemInfo info;
        if (!eLevelList::getItemInfo(actor, info))
            continue;
        if (!gone)
            gone = isPfCollected(theGame, actor, info);
        if (gone)
            collectedItems[info.type] += info.count;
    }
    for (int i = 0; i < items.count; ++i) {
        Actor* actor = items[i].get();
        eItemInfo info;
        if (actor && eLevelList::getItemInfo(actor, info) && isPfCollected(theGame, actor, info))
            collectedItems[info.type] += info.count;
    }
}

// ---- eLevelList

eLevelList::eLevelList()
    : lastLevel(-1), currentLevel(-1), trackingDisabled(true), listingOff(false), playTime(0),
      countMaxItemsMode(false), hubLevel(1)
{
    // A starting value of -1 is not above 0, so an item tied to a float begins uncollected unless
    // "-setpf" gives that float a positive default. This must precede newGame, which copies the
    // defaults.
    for (float& f : defaultFloats)
        f = -1.0f;
    newGame();
    // newGame leaves both at 0, so they are set back to say that no level has been played.
    currentLevel = lastLevel = -1;
}

eLevelList::~eLevelList() = default;

void eLevelList::initialize()
{
    // The order matters: an "+items:" line looks up its level by name, so the levels must exist
    // before "items.ini" is read.
    for (const char* file : {"levels.ini", "items.ini"}) {
        PPTokenizer tokenizer(file);
        eString line;
        for (;;) {
            eRef<Token> token = tokenizer.getToken(false);
            // The end of the file closes a line just as a line end does, so a last line without a
            // newline is parsed too.
            if (token->type == Token::EOL || token->type == Token::END_OF_FILE) {
                if (!line.isEmpty())
                    parseOption(line);
                line = "";
                if (token->type == Token::END_OF_FILE)
                    break;
                continue;
            }
            // The quotes are put back because quotedText looks for them to recognise the line.
            if (token->type == Token::STRING) {
                line += '"';
                line += token->text;
                line += '"';
            } else {
                line += token->text;
            }
        }
    }
}

bool eLevelList::parseOption(eString line)
{
    eString text;
    if (quotedText(line, "+level:", text)) {
        levels.add(eRef<eLevelDesc>(new eLevelDesc(text)));
        return true;
    }
    if (quotedText(line, "+items:", text)) {
        const int colon = text.findChar(':');
        if (colon < 0)
            errorf("parse error <%s>.", *text);
        const eString name = trim(text.left(colon));
        // A "total" line is claimed but its counts are not stored, since getMaxItems computes the
        // sums from the levels.
        if (name == "total")
            return true;
        for (eRef<eLevelDesc>& level : levels) {
            if (level->name == name) {
                parseCounts(text.mid(colon + 1, text.length() - colon - 1), level->maxItems);
                return true;
            }
        }
        std::fprintf(stderr, "WARNING: level <%s> not found.\n", *name);
        return true;
    }
    static const struct {
        const char* option;
        bool eLevelList::*flag;
        bool value;
    } switches[] = {
        {"-esg", &eLevelList::trackingDisabled, false},
        {"-dsg", &eLevelList::trackingDisabled, true},
        {"-ssg", &eLevelList::listingOff, true},
        {"-ci", &eLevelList::countMaxItemsMode, true},
    };
    // Each switch must match the whole line, and each one sets its flag to a fixed value, so
    // repeating an option changes nothing.
    for (const auto& s : switches) {
        if (line == s.option) {
            this->*s.flag = s.value;
            return true;
        }
    }
    static const char* const defaults[E_MAX_ITEMS_TO_COLLECT] = {"-$=", "-c=", "-s="};
    for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t) {
        // All three prefixes are 3 characters long, so the number starts at offset 3: "-c=12"
        // stores 12 for type 1. Text that is no number gives 0. The totals in play change only at
        // the next newGame.
        if (line.startsWith(defaults[t])) {
            // As atoi, but a number beyond 32 bits stays at the nearest end.
            _DefaultNumItems[t] = int(std::clamp(std::strtoll(*line + 3, nullptr, 10), -0x80000000LL, 0x7fffffffLL));
            std::printf("%s%i\n", defaults[t], _DefaultNumItems[t]);
            return true;
        }
    }
    return false;
}

// Each level is checked completely, name and aliases, before the next one, so an alias of an
// earlier level wins over the name of a later one.
int eLevelList::find(eString name) const
{
    for (int i = 0; i < levels.count; ++i) {
        const eLevelDesc& level = *levels[i];
        if (strcasecmp(*level.name, *name) == 0)
            return i;
        for (const eString& alias : level.aliases)
            if (strcasecmp(*alias, *name) == 0)
                return i;
    }
    return -1;
}

void eLevelList::localize()
{
    for (int i = 0; i < levels.count; ++i) {
        eString tag;
        tag.printf("level_%i", i + 1);
        levels[i]->longName = theLang.convert(tag);
        tag.printf("level_%i_short", i + 1);
        levels[i]->shortName = theLang.convert(tag);
    }
}

void eLevelList::newGame()
{
    for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
        numItems[t] = _DefaultNumItems[t];
    for (eRef<eLevelDesc>& level : levels)
        level->clearProgress();
    // With the default hubLevel of 1 this opens entries 0 and 1. In a list of fewer than three
    // levels nothing is opened here, and a level becomes accessible when begin runs for it.
    if (levels.count >= 3)
        for (int i = 0; i <= hubLevel && i < levels.count; ++i)
            levels[i]->accessible = true;
    for (int i = 0; i < E_MAX_PERSISTENT_FLOATS; ++i)
        persistentFloats[i] = defaultFloats[i];
    currentLevel = lastLevel = 0;
    playTime = 0;
    cheatCode.disableAll();
}

// Drops the session without calling syncSession, so nothing from the running level is recorded
// before newGame clears the progress.
void eLevelList::abandonGame()
{
    trackedActors.create(0, 0);
    itemActors.create(0, 0);
    currentLevel = -1;
    newGame();
}

void eLevelList::beginSession(eScene* scene, int level)
{
    // Set even with tracking off, so the current level is known in either mode; the range check
    // applies only when the index is going to be used.
    currentLevel = lastLevel = level;
    if (trackingDisabled)
        return;
    if (level < 0 || level >= levels.count)
        errorf("level %i is not in the level list (%i levels).", level, levels.count);
    struct Collect : eTraverseAction {
        eActorList* tracked;
        eArray<Actor*> others;
        int action(eNode* node) override
        {
            if (!node->instanceOf(&Actor::_TypeInfo))
                return 0;
            Actor* actor = static_cast<Actor*>(node);
            if (Namespace* ns = actor->getNamespace()) {
                // Persistent actors go where the gone set can follow them by position, the rest
                // where only floats count. Actors without a namespace are left out of both lists.
                if (ns->isPersistent())
                    tracked->add(eWeakRef<Actor>(actor));
                else
                    others.add(actor);
            }
            return 0;
        }
    } collect;
    // Emptied before the walk because the action only appends; leftovers would shift every index
    // that the gone set relies on.
    trackedActors.create(0, 0);
    collect.tracked = &trackedActors;
    scene->traverse(collect);
    levels[level]->begin(trackedActors, itemActors, collect.others, countMaxItemsMode);
}

void eLevelList::syncSession()
{
    if (trackingDisabled || currentLevel < 0 || currentLevel >= levels.count)
        return;
    levels[currentLevel]->end(trackedActors, itemActors);
}

void eLevelList::endSession()
{
    if (trackingDisabled || currentLevel < 0)
        return;
    // Must come before the lists are emptied, because end reads them to record the level.
    syncSession();
    trackedActors.create(0, 0);
    itemActors.create(0, 0);
    currentLevel = -1;
}

float eLevelList::getPersistentFloat(int id) const
{
    if (id < 0 || id >= E_MAX_PERSISTENT_FLOATS)
        errorf("pfID(%i) out of range.", id);
    return persistentFloats[id];
}

void eLevelList::setPersistentFloat(int id, float value)
{
    if (id < 0 || id >= E_MAX_PERSISTENT_FLOATS)
        errorf("pfID(%i) out of range.", id);
    persistentFloats[id] = value;
}

// Leaves the float in play alone; newGame copies the defaults over.
void eLevelList::setDefaultFloat(int id, float value)
{
    if (id < 0 || id >= E_MAX_PERSISTENT_FLOATS)
        errorf("pfID(%i) out of range.", id);
    defaultFloats[id] = value;
}

int eLevelList::getMaxItems(int type) const
{
    // Each count fits 32 bits, their sum over a long list need not: it stays
    // at the largest.
    long long sum = 0;
    for (const eRef<eLevelDesc>& level : levels)
        sum += level->maxItems[type];
    return int(std::min(sum, 0x7fffffffLL));
}

int eLevelList::getNumAccessibleLevels() const
{
    int n = 0;
    for (const eRef<eLevelDesc>& level : levels)
        if (level->accessible)
            ++n;
    return n;
}

int eLevelList::getGameTotalTime() const
{
    // 150 seconds are 2.5 minutes and give 2. The first test is written as a negation so that a
    // NaN, which fails every comparison, also returns 1. The upper limit is the largest float
    // below 2^31, past which the conversion to int would be undefined.
    const float minutes = playTime / 60.0f;
    // A time read from a card may be anything: beyond an int it stays the largest.
    if (!(minutes >= 1.0f))
        return 1;
    if (minutes >= 2147483520.0f)
        return 0x7fffffff;
    return int(minutes);
}

void eLevelList::dumpItems(const char* title) const
{
    if (listingOff)
        return;
    const eString separator = eString(" // ") + eString('-', 56);
    std::printf("%s\n", *separator);
    std::printf("BGN: %s\n", title);
    for (const eRef<eLevelDesc>& level : levels) {
        std::printf("%s %-20s - %25s:  ", level->accessible ? "[A]" : "[_]", *narrow(level->longName), *level->name);
        for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
            std::printf("%s%4i / %4i", t ? ", " : "", level->collectedItems[t], level->maxItems[t]);
        std::printf("\n");
    }
    std::printf("total items: ");
    for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
        std::printf("#%i: %3i / %3i", t, numItems[t], getMaxItems(t));
    std::printf("\n");
    std::printf("\n");
    std::printf("END: %s\n", title);
    std::printf("%s\n", *separator);
}

bool eLevelList::getItemInfo(Actor* actor, eItemInfo& info)
{
    eIntMsg msg("getItemToCollectTypeTo", -1);
    // vhandler is called directly, so this send is added to the counter by hand.
    ++eObject_SendCount;
    if (actor->vhandler(&msg) == -1)
        return false;
    const int value = msg.param;
    // The message starts with -1, so an actor that handles it without storing a value ends up here
    // as well.
    if (value < 0)
        errorf("%s: %i is invalid type of item to collect.", *actor->getFullName(), value);
    // For example 0x00030502 is type 2, float 5 and 3 items. As value is not negative, the count
    // cannot exceed 0x7fff.
    info.type = value & 0xff;
    if (info.type >= E_MAX_ITEMS_TO_COLLECT)
        errorf("%s: %i out of range of E_MAX_ITEMS_TO_COLLECT. \nIncrease E_MAX_ITEMS_TO_COLLECT (%i) in game/LevelList.",
               *actor->getFullName(), info.type, E_MAX_ITEMS_TO_COLLECT);
    info.pfID = (value >> 8) & 0xff;
    info.count = (value >> 16) & 0xffff;
    if (info.count == 0)
        info.count = 1;
    return true;
}
