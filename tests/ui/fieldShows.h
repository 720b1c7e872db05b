// Whether a text field shows a text: a new field of the same size, corner
// and scale given that text holds the same letters in the same places.
#pragma once

#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

inline testing::AssertionResult shows(const eTextField* field, const unsigned short* text)
{
    if (!field)
        return testing::AssertionFailure() << "no field";
    eRef<eTextField> want(new eTextField(field->maxLetters));
    want->x = field->x;
    want->y = field->y;
    want->scale = field->scale;
    want->setText(text);
    if (want->letterCount != field->letterCount)
        return testing::AssertionFailure() << field->letterCount << " letters, not " << want->letterCount;
    const int b = field->currentBuffer, w = want->currentBuffer;
    for (int i = 0; i < 4 * want->letterCount; ++i) {
        const ePoint4& p = field->positions[b][i];
        const ePoint4& q = want->positions[w][i];
        const ePoint2& s = field->texCoords[b][i];
        const ePoint2& t = want->texCoords[w][i];
        if (p.x != q.x || p.y != q.y || s.x != t.x || s.y != t.y)
            return testing::AssertionFailure() << "vertex " << i << " differs";
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult shows(const eTextField* field, const char* text)
{
    std::vector<unsigned short> wide(text, text + std::strlen(text) + 1);
    return shows(field, wide.data());
}
