// Properties.
#include "script/Parser.h"

namespace emox_parser {

void Parser::parseProp(eRef<State>)
{
    error("properties are not supported yet: ", tokenizer->getToken(true));
}

} // namespace emox_parser
