/*
 * Holds one level's settings as an array of entries, filled by load and searched from the front by
 * getProp. Each load drops the previous level's entries along with their used marks. A successful
 * lookup marks its entry, so check gives a useful answer only after the level's lookups have run.
 */
#include "core/MiscINI.h"

#include "core/Logf.h"
#include "script/PPTokenizer.h"

eMiscINI theMiscINI;

void eMiscINI::load(eString levelName)
{
    free();
    PPTokenizer file(*("levels/" + levelName + "/misc.ini"));
    for (;;) {
        eRef<Token> key = file.getToken(true);
        if (key->type == Token::END_OF_FILE)
            break;
        if (key->type != Token::IDENTIFIER)
            file.error("identifier expected.", key);
        eRef<Token> equals = file.getToken(true);
        if (!equals->is("="))
            file.error("= expected.", equals);
        eRef<Token> value = file.getToken(true);
        add(eMiscINIEntry{key->text, value->text, false});
    }
}

const char* eMiscINI::getProp(const eString& key, const char* def)
{
    // Iterates by reference so that the mark lands in the stored entry. Of two entries with the
    // same key only the first is found, so check reports the second.
    for (eMiscINIEntry& e : *this) {
        if (e.key == key) {
            e.used = true;
            return *e.value;
        }
    }
    return def;
}

void eMiscINI::check()
{
    for (const eMiscINIEntry& e : *this)
        if (!e.used)
            warningf("unreferenced key <%s> = <%s> in %s.", *e.key, *e.value, "misc.ini");
}

void eMiscINI::free()
{
    create(0, 0);
}
