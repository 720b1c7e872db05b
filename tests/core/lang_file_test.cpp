// Language tables: the UTF-16 file's checks and grammar, the choice of the
// current language's lines, Polish letters in 8-bit lines, 0 characters kept in tags
// and texts, '#' joining and its limits, and the "-lang=" option.
#include "core/discFolder.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using testing::ExitedWithCode;

namespace {

const char* const kFile = "misc/localize/lang_gcn.ini";

// Writes each code unit low byte first, so U+0142 becomes 42 01. With bom set, FF FE goes in
// front, the same order for U+FEFF.
std::vector<unsigned char> utf16(const std::u16string& text, bool bom)
{
    std::vector<unsigned char> bytes;
    if (bom)
        bytes = {0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back((unsigned char)(c & 0xFF));
        bytes.push_back((unsigned char)(c >> 8));
    }
    return bytes;
}

// The lines joined with CR LF, the last one included.
std::u16string lines(const std::vector<std::u16string>& ls)
{
    std::u16string text;
    for (const std::u16string& l : ls)
        text += l + u"\r\n";
    return text;
}

const std::vector<std::u16string> kSettings = {u"[lang/settings]", u"count = 3", u"lang1 = en", u"lang2 =  de  ",
                                               u"lang3 =fr"};

// Three tags, each followed by its en, de and fr texts in the order of the settings. Comments,
// blank lines and the blanks in "[ b ]" are mixed in to show that they do not disturb the parse.
std::u16string sample()
{
    std::vector<std::u16string> ls = kSettings;
    for (const char16_t* l : {u"// comment", u"[a]", u"en = \"A\"", u"", u"  // between", u"de = \"Ä\"",
                              u"fr = \"à \\n\"", u"[ b ]", u"en = \"B\"", u"de = \"Be\"", u"fr = \"\"",
                              u"[za\u017C\u00F3\u0142\u0107]", u"en = \"\u0142\"", u"de = \"x\"", u"fr = \"y\""})
        ls.push_back(l);
    return lines(ls);
}

// Copies by length rather than up to a terminator, so a 0 character inside a text survives and can
// be compared.
std::u16string text(const eStringW& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(*s), size_t(s.length()));
}

class LangFile : public testing::Test {
protected:
    DiscFolder disc{"lang_file"};

    void write(const std::u16string& content, bool bom = true) { disc.write(kFile, utf16(content, bom)); }
    // The id has to be set before load(), because loading keeps only the texts of the language
    // that is current at that moment.
    void load(eLang& lang, const char* id)
    {
        lang.setLangID(id);
        lang.load();
    }
};

} // namespace

TEST_F(LangFile, OnlyTheCurrentLanguageIsKept)
{
    // The byte order mark is optional: both forms of the file must give the same table.
    for (bool bom : {true, false}) {
        SCOPED_TRACE(bom);
        write(sample(), bom);
        eLang de;
        load(de, "de");
        // One entry per tag, not one per tag and language: the nine texts of the sample shrink to
        // three.
        ASSERT_EQ(de.table.length(), 3);
        EXPECT_EQ(de.table.pairs[0].key, "a");
        EXPECT_EQ(de.table.pairs[1].key, "b");
        EXPECT_EQ(text(de.convert("a")), u"Ä");
        // Each part is looked up on its own and the texts are appended in order: Ä, Be, Ä.
        EXPECT_EQ(text(de.convert("a#b#a")), u"ÄBeÄ");
        EXPECT_TRUE(de.hasTag("a#b"));
        EXPECT_FALSE(de.hasTag("a#c"));
        // A '#' at the end leaves an empty last part, which is no tag, so the whole lookup fails.
        // An unknown part anywhere does the same.
        EXPECT_FALSE(de.hasTag("a#"));
        EXPECT_FALSE(de.hasTag(""));
        EXPECT_FALSE(de.hasTag("A"));
        // Tags are 8-bit text: the Polish letters become their code-page 1250 bytes.
        EXPECT_TRUE(de.hasTag("za\xBF\xF3\xB3\xE6"));
    }
    eLang fr;
    load(fr, "fr");
    // The backslash and the n stay two characters; loading does not turn them into a line break.
    EXPECT_EQ(text(fr.convert("a")), u"à \\n");
    // An empty text is a valid entry, not a missing one.
    EXPECT_EQ(text(fr.convert("b")), u"");
    eLang en;
    load(en, "en");
    // Only tags are narrowed to 8 bits. The same letter is byte B3 in the tag but stays U+0142 in
    // the text.
    EXPECT_EQ(text(en.convert("za\xBF\xF3\xB3\xE6")), u"\u0142");
}

TEST_F(LangFile, LineLengthLimit)
{
    eLang lang;
    // With its brackets the tag line has 1023 characters, the longest accepted. The text line is
    // far longer and still loads, so this limit is for tag lines.
    write(lines({u"[lang/settings]", u"count = 1", u"lang1 = en", u"[" + std::u16string(1021, u't') + u"]",
                 u"en = \"" + std::u16string(5000, u'x') + u"\""}));
    load(lang, "en");
    EXPECT_EQ(lang.table.pairs[0].key.length(), 1021);
    EXPECT_EQ(lang.table.pairs[0].value.length(), 5000);

    write(lines({u"[lang/settings]", u"count = 1", u"lang1 = en", u"[" + std::u16string(1022, u't') + u"]"}));
    eLang tooLong;
    EXPECT_EXIT(load(tooLong, "en"), ExitedWithCode(1), exactly(std::string(kFile) + "(4): line too long."));
}

TEST_F(LangFile, LookupLimits)
{
    // Two copies of "h" give 4096 characters, so adding "one" (1 character) makes 4097 and fits,
    // while adding "two" (2 characters) makes 4098 and does not.
    write(lines({u"[lang/settings]", u"count = 1", u"lang1 = en", u"[h]",
                 u"en = \"" + std::u16string(2048, u'h') + u"\"", u"[one]", u"en = \"1\"", u"[two]", u"en = \"22\""}));
    eLang lang;
    load(lang, "en");
    // Joined texts stay below 4,098 characters; parts before a '#' below 1,024.
    EXPECT_EQ(lang.convert("h#h#one").length(), 4097);
    // The exit happens in a child process, so lang stays usable for the checks below.
    EXPECT_EXIT(lang.convert("h#h#two"), ExitedWithCode(1), "^theLang\\.cpp\\([0-9]+\\): buffer overrun\\. "
                                                            "\\(tag: h#h#two\\)$");
    // A part of 1023 characters is merely unknown and answers false; with 1024 even hasTag() is
    // fatal, as convert() is.
    EXPECT_FALSE(lang.hasTag((std::string(1023, 'x') + "#one").c_str()));
    const char* const partOverrun = "^theLang\\.cpp\\([0-9]+\\): buffer overrun\\. \\(tag: x+#one\\)$";
    EXPECT_EXIT(lang.hasTag((std::string(1024, 'x') + "#one").c_str()), ExitedWithCode(1), partOverrun);
    EXPECT_EXIT(lang.convert((std::string(1024, 'x') + "#one").c_str()), ExitedWithCode(1), partOverrun);
    // The last part has no such limit.
    EXPECT_FALSE(lang.hasTag(("one#" + std::string(2000, 'x')).c_str()));

    // Unlike hasTag(), convert() treats an unknown tag as fatal, and the message names the whole
    // joined tag rather than the part that failed.
    EXPECT_EXIT(lang.convert("one#zz"), ExitedWithCode(1), exactly("eLang::convert(): tag <one#zz> not found."));
    EXPECT_EXIT(lang.convert("zz"), ExitedWithCode(1), exactly("eLang::convert(): tag <zz> not found."));
}

TEST_F(LangFile, ZeroCharactersAreKept)
{
    // A 0 inside a tag or a text is a character like any other: "a\0" is not
    // "a", and the text after a 0 is not lost.
    write(lines({u"[lang/settings]", u"count = 1", u"lang1 = en", u"[a\0]"s, u"en = \"x\0y\""s, u"[a]", u"en = \"A\"",
                 u"[\0]"s, u"en = \"\0\""s}));
    eLang lang;
    load(lang, "en");
    // Builds the tag with an explicit length, since a plain C string would end at the first 0.
    auto tag = [](const std::string& s) {
        eString t;
        t.create(s.data(), int(s.size()));
        return t;
    };
    EXPECT_EQ(text(lang.convert(tag("a\0"s))), u"x\0y"s);
    EXPECT_EQ(text(lang.convert("a")), u"A");
    EXPECT_EQ(text(lang.convert(tag("\0"s))), u"\0"s);
    // The parts are "a", "a\0" and "\0", giving "A", "x\0y" and "\0": a 0 neither ends a part nor
    // separates two.
    EXPECT_EQ(text(lang.convert(tag("a#a\0#\0"s))), u"Ax\0y\0"s);
    EXPECT_TRUE(lang.hasTag(tag("\0#a\0"s)));
    EXPECT_FALSE(lang.hasTag(tag("a\0\0"s)));
}

TEST_F(LangFile, FormatErrorsAreFatal)
{
    const std::string f = kFile;
    auto with = [](std::vector<std::u16string> tail) {
        std::vector<std::u16string> ls = kSettings;
        ls.insert(ls.end(), tail.begin(), tail.end());
        return lines(ls);
    };
    struct Case {
        std::u16string content;
        const char* id;
        std::string message;
    };
    const Case cases[] = {
        {lines({u"[lang/x]"}), "en", "[lang/settings] not found."},
        {lines({u"[lang/settings]", u"count: 2"}), "en", "\"count = \" expected."},
        {lines({u"[lang/settings]", u"count = 0"}), "en", f + ": no languages."},
        {lines({u"[lang/settings]", u"count = x"}), "en", f + ": no languages."},
        {lines({u"[lang/settings]", u"count = 2", u"lang1 = en", u"lang3 = fr"}), "en", "\"lang2 =\" expected."},
        {lines({u"[lang/settings]", u"count = 99999999999", u"lang1 = en", u"lang2 = de"}), "en",
         "\"lang3 =\" expected."},
        {with({}), "pl", f + ": language <pl> not found."},
        {with({u"a]"}), "en", f + "(6): invalid tag <a]>."},
        {with({u"// c", u"", u"[]"}), "en", f + "(8): invalid tag <[]>."},
        {with({u"[a]", u"en = \"A\""}), "en", f + ": unexpected end of file."},
        {with({u"[a]", u"en = \"A\"", u"fr = \"B\""}), "en", f + "(8): de prefix expected."},
        {with({u"[a]", u"en=\"A\""}), "en", f + "(7): bad format. (lang = \"xxx\" expected)\nlang: <en>."},
        {with({u"[a]", u"en = \""}), "en", f + "(7): bad format. (lang = \"xxx\" expected)\nlang: <en>."},
        {with({u"[a]", u"en = \"A\" "}), "en", f + "(7): bad format. (lang = \"xxx\" expected)\nlang: <en>."},
        {with({u"[\u0410]"}), "en", f + "(6): 0x0410 is invalid ansi character name."},
        {with({u"// c", u"", u"[\u20AC]"}), "en", f + "(8): 0x20AC is invalid ansi character name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write(c.content);
        eLang lang;
        EXPECT_EXIT(load(lang, c.id), ExitedWithCode(1), exactly(c.message));
    }

    std::vector<unsigned char> bytes = utf16(sample(), true);
    // Four bytes are the final CR LF in UTF-16. The size stays even, so the check of the ending is
    // the one that fails.
    bytes.resize(bytes.size() - 4);
    disc.write(kFile, bytes);
    eLang noEnd;
    EXPECT_EXIT(load(noEnd, "en"), ExitedWithCode(1), exactly(f + ": must end with w-cr-lf."));
    // One extra byte makes the size odd, which is reported before the missing line end.
    bytes.push_back(0x0D);
    disc.write(kFile, bytes);
    eLang odd;
    EXPECT_EXIT(load(odd, "en"), ExitedWithCode(1),
                exactly(f + ": invalid unicode file (size = " + std::to_string(bytes.size()) + ")."));
    // An even size is not enough: a single code unit is refused by size too.
    disc.write(kFile, std::vector<unsigned char>{0x0D, 0x00});
    eLang tiny;
    EXPECT_EXIT(load(tiny, "en"), ExitedWithCode(1), exactly(f + ": invalid unicode file (size = 2)."));
}

TEST(Lang, RecordAndLanguageOption)
{
    const eTypeInfo* info = eTypeInfo::getTypeInfoByUID(0x7A567A56);
    EXPECT_STREQ(info->getName(), "eLang");
    EXPECT_EQ(eLang_ClassID, 0x7A567A56u);
    EXPECT_EQ(info->parent, &eObject::_TypeInfo);
    eObject* made = info->newObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), info);
    EXPECT_EQ(static_cast<eLang*>(made)->getLangID(), "en");
    EXPECT_EQ(static_cast<eLang*>(made)->table.length(), 0);

    // The global object is shared by the whole test program, so its language is saved here and
    // restored at the end.
    const eString before = theLang.getLangID();
    auto offer = [&](eMsg* msg) { return made->vhandler(msg); };
    eRefMsg lang("parseOption", new eString2("-lang=fr"));
    // Any instance hears the option; the global one takes it.
    EXPECT_EQ(offer(&lang), 1);
    EXPECT_EQ(theLang.getLangID(), "fr");
    EXPECT_EQ(static_cast<eLang*>(made)->getLangID(), "en");
    // The '=' belongs to the option's prefix: "-language=de" starts with "-lang" but is left
    // unhandled, answer -1.
    eRefMsg language("parseOption", new eString2("-language=de"));
    EXPECT_EQ(offer(&language), -1);
    // The next three each break one condition: the message type, the message name, then the type
    // of the object carried. The global language must still be "fr" after them.
    eStringMsg notRef("parseOption", "-lang=de");
    EXPECT_EQ(offer(&notRef), -1);
    eRefMsg otherName("option", new eString2("-lang=de"));
    EXPECT_EQ(offer(&otherName), -1);
    eRefMsg notString("parseOption", new eFloat(1.0f));
    EXPECT_EQ(offer(&notString), -1);
    EXPECT_EQ(theLang.getLangID(), "fr");
    theLang.setLangID(before);
    delete made;
}

TEST(Lang, SampleDiscTable)
{
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    const char* const kinds[] = {"ERRORBOX_COVER_OPEN", "ERRORBOX_NO_DISC", "ERRORBOX_WRONG_DISC",
                                 "ERRORBOX_RETRY",      "ERRORBOX_FATAL",   "ERRORBOX_LICENSE"};
    for (const char* id : {"en", "fr", "de", "it", "es"}) {
        eLang lang;
        lang.setLangID(id);
        lang.load();
        for (const char* tag : kinds)
            EXPECT_TRUE(lang.hasTag(tag)) << id << " " << tag;
        // Both errors show the same text in every language tested.
        EXPECT_EQ(text(lang.convert("ERRORBOX_NO_DISC")), text(lang.convert("ERRORBOX_WRONG_DISC")));
    }
    eLang de;
    de.setLangID("de");
    de.load();
    // The blank at the end is part of the expected text: nothing is trimmed inside the quotes.
    EXPECT_EQ(text(de.convert("ERRORBOX_COVER_OPEN")),
              u"Der Disc-Deckel ist geöffnet. Bitte den Disc-Deckel schließen, um mit dem Spiel fortzufahren. ");
    eLang it;
    it.setLangID("it");
    it.load();
    EXPECT_EQ(text(it.convert("ERRORBOX_NO_DISC")), u"Inserisci il disco di gioco PIM2.");
}
