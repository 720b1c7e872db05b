// A package's class catalogue: the rows of the classes its registration
// names. Each class that exists must be in the type registry under its
// name, id and (when the row gives one) parent; the rows no class answers
// yet are pending, and their ids must be free.
#pragma once

#include "classRecord.h"
#include "core/Array.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Null when no record holds the id: the registry's own lookup by id is fatal.
inline const eTypeInfo* recordWithId(unsigned id)
{
    eArray<eTypeInfo*>* all = eTypeInfo::_RegisteredTypeInfos;
    for (int i = 0; all && i < all->length(); i++)
        if ((*all)[i]->uid == id)
            return (*all)[i];
    return nullptr;
}

// Checks every row and prints the pending ones; the sum (wrapping) of the
// ids of the classes that exist, which the registration must return.
template <size_t N>
unsigned checkCatalogue(const ClassRecord (&rows)[N])
{
    unsigned sum = 0;
    std::string pending;
    for (const ClassRecord& row : rows) {
        SCOPED_TRACE(row.name);
        const eTypeInfo* byName = eTypeInfo::getTypeInfoByName(row.name);
        const eTypeInfo* byId = recordWithId(row.id);
        if (!byName) {
            // Nothing else may have taken the id meanwhile.
            EXPECT_EQ(byId, nullptr) << "id held by " << byId->name;
            pending += std::string(" ") + row.name;
            continue;
        }
        EXPECT_EQ(byName->uid, row.id);
        if (!byId) {
            ADD_FAILURE() << "no record holds the id";
            continue;
        }
        EXPECT_STREQ(byId->name, row.name);
        if (row.parent) {
            if (!byName->parent)
                ADD_FAILURE() << "no parent";
            else
                EXPECT_STREQ(byName->parent->name, row.parent);
        }
        sum += row.id;
    }
    if (!pending.empty())
        std::printf("catalogue rows still pending:%s\n", pending.c_str());
    return sum;
}
