// The surface translation table: animations and scripts name the soft
// (grass) footstep and landing samples; an emitter that knows the ground's
// sound material turns them into the variant for wood, metal, stone, snow
// or sand through this table. Built into the program, not loaded.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"

class eSample;

// One row: a base sample name and its variant names, by material index
// (0 the base, 1 wood, 2 metal, 3 stone, 4 snow, 5 sand); an empty name
// gives no variant for that material.
class eTranslationTableItem : public eObject {
    E_TYPE(eTranslationTableItem)
public:
    static constexpr int kNames = 6;

    explicit eTranslationTableItem(eString base = eString());

    // The base name equals name, ignoring letter case.
    bool checkSample(const eString& name) const;
    // The name at the material's index; only the low 16 bits count, and a
    // value other than 0, 0x1000, 0x2000, 0x4000, 0x8000 or 1 is fatal.
    eString getSampleName(int material) const;
    // Index of a material, fatal as getSampleName is for an unknown one.
    static int materialIndex(int material);

    eString names[kNames];
};

class eTranslationTable : public eObject {
    E_TYPE(eTranslationTable)
public:
    static constexpr int kRows = 27;

    // The built-in rows, in order.
    eTranslationTable();
    ~eTranslationTable() override;
    eTranslationTable(const eTranslationTable&) = delete;
    eTranslationTable& operator=(const eTranslationTable&) = delete;

    // The sample's variant for the material (created through createSmpl),
    // or the sample itself when the material is 0 or no row gives one.
    eSample* convertSample(eSample* sample, int material);

    // Owned.
    eArray<eTranslationTableItem*> rows;
};

extern unsigned eTranslationTableItem_ClassID;
extern unsigned eTranslationTable_ClassID;
