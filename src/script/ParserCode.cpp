// Statements, conditions and the gadget operations they name.
#include "script/Parser.h"

namespace emox_parser {

eRef<VoidInstruction> Parser::parseVoidInstruction(eRef<State>)
{
    error("statements are not supported yet: ", tokenizer->getToken(true));
}

} // namespace emox_parser
