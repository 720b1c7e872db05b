// Sends, shifts, node references and event handlers.
#include "script/Parser.h"

namespace emox_parser {

eRef<NodeRef> Parser::parseNode(eRef<State>)
{
    error("node references are not supported yet: ", tokenizer->getToken(true));
}

eRef<When> Parser::parseWhen(eRef<State>)
{
    error("event handlers are not supported yet: ", tokenizer->getToken(true));
}

} // namespace emox_parser
