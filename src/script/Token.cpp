/*
 * Formats a token as place and text, such as door.def(12): when.
 */
#include "script/Token.h"

eString Token::toString() const
{
    return fileName + "(" + eString(line) + "): " + text;
}
