// Contact existence of the four query shapes against triangles, sphere nodes
// and cylinder nodes, over random cases from a fixed seed, against FCL:
// every disagreement must fall in a known band (skin and margins, the
// sphere's corner rule, a triangle inside the box, crossing cylinders' side
// lines).
#include "queryscene/queryCheck.h"

#include <gtest/gtest.h>

TEST(QueryReference, AgreesWithFclOutsideTheBands)
{
    const queryscene::Tally t = queryscene::check(4000, 20261214, 5);
    for (const std::string& f : t.faults)
        ADD_FAILURE() << f;
    EXPECT_EQ(t.faultCount, 0);
    // The cases do meet, often enough to mean something.
    EXPECT_GT(t.contacts, t.cases / 10);
}
