/*
 * Delivers the tokens of a main file and its includes as one stream, with directives carried out,
 * defines replaced and macros expanded. PPTokenizer::getToken drives it: it takes the pushed-back
 * token first, then the innermost macro expansion, then the current file, and sends '#' to
 * directive and macro names to callMacro. Macro::parse records a body once, and a
 * MacroExpandContext plays it back for each call with that call's arguments. Include tokenizers
 * outlive restart, which rewinds them for the next pass and forgets all definitions.
 */
#include "script/PPTokenizer.h"

#include "core/Logf.h"

#include <ostream>

const char* const PREPROCESSOR_TK = "#";
const char* const DEFINE_TK = "define";
const char* const INCLUDE_TK = "include";
const char* const MACRO_TK = "macro";
const char* const BGN_PARAM_TK = "(";
const char* const END_PARAM_TK = ")";
const char* const BGN_BLOCK_TK = "{";
const char* const END_BLOCK_TK = "}";
const char* const COMA_TK = ",";
// The same text as PREPROCESSOR_TK: a join is written as two of these tokens in a macro body, and
// MacroExpandContext::getToken consumes the pair before it could be taken for a directive.
const char* const CONCATENATION_TK = "#";

namespace {

const char* const kRule = " // ---------------------------------------------------------------------------";

// name/count(, then " a, b " when there are arguments, then ")".
eString nameTag(const eString& name, int count, const eString* args)
{
    // A name M with arguments a and b gives "M/2( a, b )"; without arguments it is "M/0()".
    eString tag = name + "/" + eString(count) + "(";
    if (count > 0) {
        tag += " ";
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                tag += ", ";
            tag += args[i];
        }
        tag += " ";
    }
    tag += ")";
    return tag;
}

// The key a name is hashed by: its text up to the first 0, as eString
// compares, so that the tables find what a compare of the names would.
std::string_view nameKey(const eString& name)
{
    return *name;
}

} // namespace

// ---------------------------------------------------------------------------
// Macro

eString Macro::getNameTag() const
{
    return nameTag(name, argNames.length(), argNames.begin());
}

// Reads what follows the word "macro": name, parenthesised argument names, then a body that is
// either a braced block or the rest of a line. Returns the name token so that the caller can point
// at it in an error.
eRef<Token> Macro::parse(Tokenizer* t)
{
    eRef<Token> nameToken = t->getToken(true);
    if (nameToken->type != Token::IDENTIFIER)
        t->error("must be identifier for macro name", nameToken);
    name = nameToken->text;

    eRef<Token> tok = t->getToken(true);
    if (!tok->is(BGN_PARAM_TK))
        t->error("(expected", tok);
    for (;;) {
        tok = t->getToken(true);
        if (tok->is(END_PARAM_TK))
            break;
        if (tok->type != Token::IDENTIFIER)
            t->error("must be identifier for macro arg", tok);
        // Arguments are found by name during expansion, so a second one of the same name could
        // never be reached.
        if (argNames.find(tok->text) >= 0)
            t->error("argname duplicated", tok);
        argNames.add(tok->text);
        tok = t->getToken(true);
        if (tok->is(END_PARAM_TK))
            break;
        if (!tok->is(COMA_TK))
            t->error(", expected", tok);
    }

    // Line ends are skipped here, so the body may start on a later line than the argument list.
    tok = t->getToken(true);
    if (!tok->is(BGN_BLOCK_TK)) {
        // A definition with nothing after it has an empty body: the end of
        // the file never becomes part of a macro.
        if (tok->type == Token::END_OF_FILE)
            return nameToken;
        body.add(tok);
        for (;;) {
            tok = t->getToken(false);
            if (tok->type == Token::EOL || tok->type == Token::END_OF_FILE)
                break;
            body.add(tok);
        }
        return nameToken;
    }
    // Counts nested braces so that only the matching one ends the body: for "{ a { b } }" the
    // depth runs 1, 2, 1, 0 and the body is "a { b }". Line ends inside the block are kept as
    // tokens.
    int depth = 1;
    for (;;) {
        tok = t->getToken(false);
        if (tok->type == Token::END_OF_FILE)
            t->error(*("unexpected end of file in definition of macro " + name), nameToken);
        if (tok->is(BGN_BLOCK_TK))
            ++depth;
        else if (tok->is(END_BLOCK_TK) && --depth == 0)
            break;
        body.add(tok);
    }
    return nameToken;
}

// ---------------------------------------------------------------------------
// MacroExpandContext

eString MacroExpandContext::getNameTag() const
{
    eArray<eString> texts;
    for (const eRef<Token>& a : args)
        texts.add(a->text);
    return nameTag(macro ? macro->name : eString(), texts.length(), texts.begin());
}

// Position is the token to be delivered next, so a context whose last token was just handed out
// shows "<end>".
eString MacroExpandContext::getContext() const
{
    eString text = getNameTag() + ": ";
    if (macro && position < macro->body.length())
        text += macro->body[position]->toString();
    else
        text += "<end>";
    return text;
}

// Each argument is exactly one token. Since callMacro passes the PPTokenizer itself, arguments
// arrive already preprocessed, and one may come from a define or another macro call.
void MacroExpandContext::parseArgs(Tokenizer* t)
{
    eRef<Token> tok = t->getToken(true);
    if (!tok->is(BGN_PARAM_TK))
        t->error("( expected", tok);
    for (;;) {
        tok = t->getToken(true);
        if (tok->is(END_PARAM_TK))
            return;
        args.add(tok);
        tok = t->getToken(true);
        if (tok->is(END_PARAM_TK))
            return;
        if (!tok->is(COMA_TK))
            t->error(", expected", tok);
    }
}

// An identifier takes a string on its right only if the string is all digits: x joined with "12"
// becomes the identifier x12, while x with "a b" is refused. Other pairs are accepted.
bool MacroExpandContext::canConcat(eRef<Token> a, eRef<Token> b)
{
    if (a->type != Token::IDENTIFIER || b->type != Token::STRING)
        return true;
    for (const char* p = *b->text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// Returns the next body token with arguments substituted and joins applied, or null when the body
// is used up, which tells PPTokenizer::getToken to pop this context.
eRef<Token> MacroExpandContext::getToken(bool skipEol, Tokenizer* t)
{
    const eArray<eRef<Token>>& body = macro->body;
    eRef<Token> joined;
    while (position < body.length()) {
        eRef<Token> tok = body[position];
        if (skipEol && tok->type == Token::EOL) {
            ++position;
            continue;
        }
        if (tok->type == Token::IDENTIFIER) {
            const int k = macro->argNames.find(tok->text);
            // In range because callMacro picks the macro version by the number of arguments given.
            if (k >= 0)
                tok = args[k];
        }
        if (!joined) {
            joined = tok;
        } else if (canConcat(joined, tok)) {
            // The joined token keeps the type and source position of its left side.
            joined = new Token(joined->fileName, joined->line, joined->type, joined->text + tok->text);
        } else {
            t->error(*("unable to concatenate " + joined->toString() + " and " + tok->toString()), nullptr);
        }
        ++position;
        // A join needs two '#' and a right side that is not a third one. For "a # # b", after a
        // the position is 1 with three tokens left, so it moves to 3 and the loop appends b.
        if (body.length() - position >= 3 && body[position]->is(CONCATENATION_TK) &&
            body[position + 1]->is(CONCATENATION_TK) && !body[position + 2]->is(CONCATENATION_TK)) {
            position += 2;
            continue;
        }
        return joined;
    }
    // A join whose right side was a skipped line end still yields its left side.
    return joined;
}

// ---------------------------------------------------------------------------
// PPTokenizer

PPTokenizer::PPTokenizer(const char* name) : mainFile(name), current(&mainFile) {}

// Only includeTokenizers owns anything: current and includeStack point to its elements or to
// mainFile.
PPTokenizer::~PPTokenizer()
{
    for (Tokenizer* t : includeTokenizers)
        delete t;
}

// A bare name is taken relative to the including file: base "data/a.txt" and name "b.txt" give
// "data/b.txt". A name that holds a separator is used unchanged.
eString PPTokenizer::buildFileName(const eString& base, eString name)
{
    if (name.findChar('\\') >= 0 || name.findChar('/') >= 0)
        return name;
    int cut = 0;
    for (int i = 0; i < base.length(); ++i)
        if ((*base)[i] == '/' || (*base)[i] == '\\')
            cut = i + 1;
    return base.left(cut) + name;
}

eRef<Token> PPTokenizer::getToken(bool skipEol)
{
    for (;;) {
        // A pushed-back token is returned without another lookup. With A defined as B and B as C,
        // reading A yields B, and reading it again after ungetToken must still yield B, not C.
        if (pushedBack) {
            eRef<Token> t = std::move(pushedBack);
            if (skipEol && t->type == Token::EOL)
                continue;
            return t;
        }

        eRef<Token> t;
        while (expansionStack.length() > 0) {
            t = expansionStack[expansionStack.length() - 1]->getToken(skipEol, this);
            if (t)
                break;
            expansionStack.pop();
        }
        if (t) {
            // Counts over the whole pass, not per call, so it also bounds macros that stay shallow
            // but multiply their output.
            if (++macroTokens > kMaxMacroTokens) {
                eString message;
                message.printf("macro expansion longer than %u tokens", kMaxMacroTokens);
                error(*message, t);
            }
        } else {
            t = current->getToken(skipEol);
            if (t->type == Token::END_OF_FILE) {
                if (current == &mainFile)
                    return t;
                // The end of an included file is not passed on; reading resumes in the file that
                // included it.
                current = includeStack.pop();
                continue;
            }
        }

        if (t->type != Token::IDENTIFIER) {
            if (t->is(PREPROCESSOR_TK)) {
                directive();
                continue;
            }
            return t;
        }
        const std::string_view key = nameKey(t->text);
        // The replacement carries the position of its use, not of the define, and is returned at
        // once, so a define's value is not itself expanded.
        if (auto d = defines.find(key); d != defines.end())
            return new Token(t->fileName, t->line, d->second->type, d->second->text);
        if (!macroVersions.contains(key))
            return t;
        callMacro(t);
    }
}

void PPTokenizer::callMacro(const eRef<Token>& name)
{
    // Calls met while reading arguments recurse in C++ before they reach expansionStack, so
    // argumentDepth is added. A macro ending in a call to itself is caught too: its used-up
    // context stays on the stack until the next getToken.
    if (expansionStack.length() + argumentDepth >= kMaxMacroDepth) {
        eString message;
        message.printf("macro calls nested more than %i deep (does a macro call itself?)", kMaxMacroDepth);
        error(*message, name);
    }
    eRef<MacroExpandContext> call = new MacroExpandContext;
    ++argumentDepth;
    call->parseArgs(this);
    --argumentDepth;

    // Looked up only now: the arguments may have defined more versions.
    const int count = call->args.length();
    if (auto v = macros.find(VersionKey{nameKey(name->text), count}); v != macros.end()) {
        Macro* m = v->second;
        // A version with an empty body expands to nothing.
        if (m->body.length() > 0) {
            call->macro = m;
            call->position = 0;
            expansionStack.push(call);
        }
        return;
    }
    eString message = "version of macro " + name->text + "/" + eString(count) + " not found.\npossibilities:\n";
    // The name is known to be present: getToken calls this only for names in macroVersions, and
    // entries leave it only in restart.
    for (const eRef<Macro>& m : macroVersions.find(nameKey(name->text))->second)
        message += m->getNameTag() + "\n";
    error(*message, name);
}

void PPTokenizer::directive()
{
    // Directive words are read from the current file directly, without expansion; otherwise the
    // name in a repeated define would already be replaced and the duplicate missed.
    eRef<Token> word = current->getToken(true);
    if (word->is(DEFINE_TK)) {
        eRef<Token> name = current->getToken(true);
        if (defines.contains(nameKey(name->text)))
            error("duplicated define", name);
        eRef<Token> value = current->getToken(true);
        defines.emplace(nameKey(name->text), value);
        return;
    }
    if (word->is(INCLUDE_TK)) {
        eRef<Token> file = current->getToken(true);
        if (file->type != Token::STRING)
            error("string expected", file);
        eString message;
        // Two limits are needed: the depth stops a file that includes itself, the count stops
        // includes that fan out without nesting deeply.
        if (includeStack.length() >= kMaxIncludeDepth) {
            message.printf("include files nested more than %i deep", kMaxIncludeDepth);
            error(*message, file);
        }
        if (includeCount >= kMaxIncludes) {
            message.printf("more than %i include directives", kMaxIncludes);
            error(*message, file);
        }
        Tokenizer* next;
        // Tokenizers are handed out by their place in the include order, with no check of the
        // name, so a pass after restart relies on meeting the same includes in the same order.
        if (includeCount < includeTokenizers.length()) {
            next = includeTokenizers[includeCount];
        } else {
            next = new FileTokenizer(*buildFileName(current->getName(), file->text));
            includeTokenizers.add(next);
        }
        includeStack.push(current);
        current = next;
        ++includeCount;
        return;
    }
    if (word->is(MACRO_TK)) {
        eRef<Macro> m = new Macro;
        eRef<Token> name = m->parse(current);
        auto versions = macroVersions.find(nameKey(m->name));
        // Versions differ by argument count: M with one argument and M with two may coexist, but a
        // second M with one is an error.
        if (versions != macroVersions.end() && macros.contains(VersionKey{versions->first, m->getArgCount()}))
            error(*("macro redefinition: " + m->getNameTag()), name);
        if (versions == macroVersions.end())
            versions = macroVersions.emplace(nameKey(m->name), std::vector<eRef<Macro>>()).first;
        versions->second.push_back(m);
        macros.emplace(VersionKey{versions->first, m->getArgCount()}, m);
        return;
    }
    error("invalid preprocessor directive", word);
}

// There is a single slot, so a second call before the next getToken replaces the first token. An
// end of file is dropped, as holding it would make hasMoreTokens report more.
void PPTokenizer::ungetToken(eRef<Token> token)
{
    if (token && token->type == Token::END_OF_FILE)
        return;
    pushedBack = token;
}

bool PPTokenizer::hasMoreTokens()
{
    if (pushedBack)
        return true;
    // Each context on the stack has its macro set, as callMacro assigns it before the push. Line
    // ends left in a body do not count as tokens.
    for (const eRef<MacroExpandContext>& call : expansionStack)
        for (int i = call->position; i < call->macro->body.length(); ++i)
            if (call->macro->body[i]->type != Token::EOL)
                return true;
    if (current->hasMoreTokens())
        return true;
    for (int i = includeStack.length() - 1; i >= 0; --i)
        if (includeStack[i]->hasMoreTokens())
            return true;
    return false;
}

// Brings the state back to that before the first token, also after an error that unwound out of a
// macro call and left argumentDepth raised.
void PPTokenizer::restart()
{
    pushedBack = nullptr;
    mainFile.restart();
    defines.clear();
    macros.clear();
    macroVersions.clear();
    includeStack.create(0, 0);
    expansionStack.create(0, 0);
    for (Tokenizer* t : includeTokenizers)
        t->restart();
    includeCount = 0;
    current = &mainFile;
    argumentDepth = 0;
    macroTokens = 0;
}

eString PPTokenizer::expansionText() const
{
    eString text;
    // Runs from the outermost call to the innermost.
    for (const eRef<MacroExpandContext>& call : expansionStack)
        text += "\n     -   " + call->getContext();
    return text;
}

// File and line are where reading currently stands, which for an expansion is near the call and
// not in the macro's body.
void PPTokenizer::error(const char* message, Token* token)
{
    const eString name = current->getName();
    const int line = current->getLine();
    if (expansionStack.length() == 0) {
        if (!token)
            errorf("PPTokenizer error: %s(%i): %s", *name, line, message);
        errorf("PPTokenizer error: %s(%i): %s\ntoken:\n%s", *name, line, message, *token->toString());
    }
    const eString expanding = expansionText();
    if (!token)
        errorf("PPTokenizer error: %s(%i): %s\nwhile expanding macro: %s\n", *name, line, message, *expanding);
    errorf("PPTokenizer error: %s(%i): %s\nwhile expanding macro: %s\ntoken:\n%s\n", *name, line, message, *expanding,
           *token->toString());
}

// Only reports state and takes no token, so it can be called between reads without disturbing the
// stream.
void PPTokenizer::dumpContextInfo(std::ostream& out)
{
    out << kRule << '\n';
    out << "PPTokenizer: file: " << *current->getName() << "(" << current->getLine() << ")." << "\n\n";
    if (pushedBack)
        out << "ungetToken: " << *pushedBack->toString() << "\n\n";
    if (expansionStack.length() > 0)
        out << "macro expand context: " << *expansionText() << "\n\n";
    if (includeStack.length() > 0) {
        out << "include files context: ";
        for (int i = 0; i < includeStack.length(); ++i)
            out << "#" << i << ": " << *includeStack[i]->getName() << "(" << includeStack[i]->getLine() << ")" << '\n';
    }
    out << kRule << '\n';
}
