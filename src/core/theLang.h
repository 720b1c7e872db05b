// Language tables. All on-screen text is looked up by tag in one UTF-16 file,
// "misc/localize/lang_gcn.ini", which holds one line per language for every
// tag. Only the current language's lines are kept. A tag string may join
// several tags with '#' to assemble a text from pieces.
//
// File form (UTF-16LE, optional byte-order mark, CR LF line ends, "//" comment
// lines):
//   [lang/settings]
//   count = 2
//   lang1 = en
//   lang2 = de
//   [tag]
//   en = "text"
//   de = "Text"
#pragma once

#include "core/Map.h"
#include "core/StringW.h"
#include "core/lang.h"

class eLang : public eObject {
    E_TYPE(eLang)
    E_HANDLER()
public:
    eString langID;                 // "en" until start-up or "-lang=" sets it
    eMap<eString, eStringW> table;  // (tag, text) in file order

    static const char* const fileName;

    eLang() : langID("en") {}
    ~eLang() override;

    void setLangID(eString id) { langID = id; }
    eString& getLangID() { return langID; }

    // Reads the file and appends the current language's texts to the table.
    // Any format error is fatal.
    void load();
    // True when every '#'-separated part of tag is in the table; false for "".
    bool hasTag(const eString& tag);
    // The text of the tag, or the texts of its '#'-separated parts joined. A
    // missing tag is fatal. The flag is not used.
    eStringW convert(const eString& tag, bool flag = false);
};

extern eLang theLang;
extern unsigned eLang_ClassID;
