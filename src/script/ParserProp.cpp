// Properties.
#include "script/Parser.h"

namespace emox_parser {

void Parser::parseProp(eRef<State>)
{
    error("properties are not supported yet: ", tokenizer->getToken(true));
}

int Parser::findGadgetByName(eString name, const eTypeInfo*, eRef<State>)
{
    error(*("gadget arguments are not supported yet: " + name), nullptr);
}

NodeRef* Parser::findUpwordsNodeRefByName(eString name, State*)
{
    error(*("node arguments are not supported yet: " + name), nullptr);
}

} // namespace emox_parser
