// Checks one class's type record: found by name, with its class id and the
// name of its registry parent.
#pragma once

#include "core/lang.h"

#include <gtest/gtest.h>

struct ClassRecord {
    const char* name;
    unsigned id;
    const char* parent;
};

inline void expectClassRecord(const ClassRecord& c)
{
    SCOPED_TRACE(c.name);
    const eTypeInfo* type = eTypeInfo::getTypeInfoByName(c.name);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->uid, c.id);
    ASSERT_NE(type->parent, nullptr);
    EXPECT_STREQ(type->parent->name, c.parent);
}
