// Sends, shifts, node references and event handlers.
#include "script/Parser.h"

namespace emox_parser {

eRef<VoidInstruction> Parser::parseShift(eRef<State>)
{
    error("shifts are not supported yet: ", tokenizer->getToken(true));
}

eRef<VoidInstruction> Parser::parseSend(eRef<State>)
{
    error("send is not supported yet: ", tokenizer->getToken(true));
}

eRef<VoidInstruction> Parser::parseMcast(eRef<State>)
{
    error("mcast is not supported yet: ", tokenizer->getToken(true));
}

eRef<VoidInstruction> Parser::parseBcast(eRef<State>)
{
    error("bcast is not supported yet: ", tokenizer->getToken(true));
}

eRef<NodeRef> Parser::parseNode(eRef<State>)
{
    error("node references are not supported yet: ", tokenizer->getToken(true));
}

eRef<When> Parser::parseWhen(eRef<State>)
{
    error("event handlers are not supported yet: ", tokenizer->getToken(true));
}

} // namespace emox_parser
