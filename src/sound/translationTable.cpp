/*
 * Swaps a sample for the variant that suits a ground material. The constructor expands the
 * constant list into one item per row, each holding a base name and a single variant at its
 * material's index. convertSample walks the items in order, matches the sample's name against the
 * base and creates the first variant that is not empty.
 */
#include "sound/translationTable.h"

#include "core/Logf.h"
#include "sound/Sample.h"
#include "sound/SoundDevice.h"

#include <strings.h>

E_REGISTER_CLASS(eTranslationTableItem, 0x1299, eObject, &eObject::handler)
E_REGISTER_CLASS(eTranslationTable, 0x1298, eObject, &eObject::handler)

eTranslationTableItem::eTranslationTableItem(eString base)
{
    names[0] = base;
}

bool eTranslationTableItem::checkSample(const eString& name) const
{
    return strcasecmp(*names[0], *name) == 0;
}

int eTranslationTableItem::materialIndex(int material)
{
    // The upper bits are dropped first, so 0x12000 counts as 0x2000 and gives index 2.
    switch (material & 0xFFFF) {
    case 0:
        return 0;
    case 0x1000:
        return 1;
    case 0x2000:
        return 2;
    case 0x4000:
        return 3;
    case 0x8000:
        return 4;
    case 1:
        return 5;
    default:
        // No value is returned after this call, so the function relies on errorf not coming back.
        errorf("Unrecognized material type !!! %i ", material);
    }
}

eString eTranslationTableItem::getSampleName(int material) const
{
    return names[materialIndex(material)];
}

namespace {

struct Row {
    const char* base;
    int material;
    const char* variant;
};

// Each row covers one base and one material, so a base recurs: "pim\\stepSoft1.wav" has five rows.
// The array length is fixed by kRows; with fewer rows than that the rest would have a null base,
// so change both together.
constexpr Row kBuiltIn[eTranslationTable::kRows] = {
    {"pim\\stepSoft1.wav", 0x8000, "pim\\stepSnow1.wav"},
    {"pim\\stepSoft2.wav", 0x8000, "pim\\stepSnow2.wav"},
    {"pim\\stepSoft1.wav", 0x1000, "pim\\stepWood1.wav"},
    {"pim\\stepSoft2.wav", 0x1000, "pim\\stepWood2.wav"},
    {"pim\\stepSoft1.wav", 0x4000, "pim\\stepStone1.wav"},
    {"pim\\stepSoft2.wav", 0x4000, "pim\\stepStone2.wav"},
    {"pim\\stepSoft1.wav", 1, "pim\\stepSand1.wav"},
    {"pim\\stepSoft2.wav", 1, "pim\\stepSand2.wav"},
    {"pim\\stepSoft1.wav", 0x2000, "pim\\stepMetal1.wav"},
    {"pim\\stepSoft2.wav", 0x2000, "pim\\stepMetal2.wav"},
    {"pim\\landingSoft.wav", 0x1000, "pim\\landingWood.wav"},
    {"pim\\landingSoft.wav", 0x4000, "pim\\landingStone.wav"},
    {"pim\\landingSoft.wav", 0x8000, "pim\\landingSnow.wav"},
    {"pim\\landingSoft.wav", 1, "pim\\landingSand.wav"},
    {"pim\\landingSoft.wav", 0x2000, "pim\\landingMetal.wav"},
    {"characters\\pelikan\\stepSoft1.wav", 1, "pim\\stepSand1.wav"},
    {"characters\\pelikan\\stepSoft2.wav", 1, "pim\\stepSand2.wav"},
    {"characters\\pelikan\\stepSoft1.wav", 0x4000, "pim\\stepStone1.wav"},
    {"characters\\pelikan\\stepSoft2.wav", 0x4000, "pim\\stepStone2.wav"},
    {"characters\\pelikan\\stepSoft1.wav", 0x1000, "characters\\pelikan\\step1.wav"},
    {"characters\\pelikan\\stepSoft2.wav", 0x1000, "characters\\pelikan\\step2.wav"},
    {"pim\\stepSoftSlow1.wav", 0x4000, "pim\\stepStone1.wav"},
    {"pim\\stepSoftSlow2.wav", 0x4000, "pim\\stepStone2.wav"},
    {"pim\\stepSoftSlow1.wav", 0x1000, "pim\\stepWood1.wav"},
    {"pim\\stepSoftSlow2.wav", 0x1000, "pim\\stepWood2.wav"},
    {"pim\\stepSoftSlow1.wav", 0x8000, "pim\\stepSnow1.wav"},
    {"pim\\stepSoftSlow2.wav", 0x8000, "pim\\stepSnow2.wav"},
};

} // namespace

eTranslationTable::eTranslationTable()
{
    for (const Row& r : kBuiltIn) {
        auto* item = new eTranslationTableItem(r.base);
        // Index 0 already holds the base. The first row fills names[0] and names[4], and the other
        // four names stay empty.
        item->names[eTranslationTableItem::materialIndex(r.material)] = r.variant;
        rows.add(item);
    }
}

eTranslationTable::~eTranslationTable()
{
    for (eTranslationTableItem* item : rows)
        delete item;
}

eSample* eTranslationTable::convertSample(eSample* sample, int material)
{
    // Returns before the sample is touched; for any other material the sample must not be null, as
    // its name is read below.
    if (material == 0)
        return sample;
    // By index: the createSmpl below does not touch the rows, but it may
    // translate the variant through this table again.
    for (int i = 0; i < rows.count; ++i) {
        const eTranslationTableItem* row = rows[i];
        // Materials are looked up for matching rows only, so an unknown material is fatal just for
        // samples that the table lists.
        if (!row->checkSample(sample->getName()))
            continue;
        // An empty name means that this row serves another material, so the search goes on. For
        // "pim\\stepSoft1.wav" on 0x4000, rows 0 and 2 match but have nothing at index 3, and row
        // 4 gives "pim\\stepStone1.wav".
        const eString variant = row->getSampleName(material);
        if (!variant.isEmpty())
            return createSmpl(variant, false, false);
    }
    return sample;
}
