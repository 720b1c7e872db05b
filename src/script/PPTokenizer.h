// PPTokenizer: the token source every reader of a text file opens. It reads a
// main file through a FileTokenizer and carries out three directives:
//   #define NAME TOKEN        replaces the identifier NAME by one token;
//   #include "file"          reads another file in place, found next to the
//                            including file unless the name holds a path;
//   #macro NAME(a, b) BODY   a parameterised token sequence. BODY is the rest
//                            of the line, or everything between braces (line
//                            ends kept). Versions of one name are told apart by
//                            their argument count; in a body, two '#' in a row
//                            join the tokens on either side ("###" does not).
// Defines and macros hold from their definition to the end of the reading,
// across included files.
#pragma once

#include "core/Array.h"
#include "script/FileTokenizer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern const char* const PREPROCESSOR_TK;
extern const char* const DEFINE_TK;
extern const char* const INCLUDE_TK;
extern const char* const MACRO_TK;
extern const char* const BGN_PARAM_TK;
extern const char* const END_PARAM_TK;
extern const char* const BGN_BLOCK_TK;
extern const char* const END_BLOCK_TK;
extern const char* const COMA_TK;
extern const char* const CONCATENATION_TK;

// One version of a macro: a name, argument names and a body.
class Macro : public eRefCounter {
public:
    eString name;
    eArray<eString> argNames;
    eArray<eRef<Token>> body;

    int getArgCount() const { return argNames.length(); }
    // name/count( a, b ), or name/0() without arguments.
    eString getNameTag() const;
    // Reads a definition (after "#macro") from the raw file, without defines
    // or macro calls; returns the name token. Errors go through t->error.
    eRef<Token> parse(Tokenizer* t);
};

// One macro call being expanded.
class MacroExpandContext : public eRefCounter {
public:
    eArray<eRef<Token>> args; // one token per argument
    eRef<Macro> macro;
    int position = 0; // the next body token

    // As the macro's, with the call's argument count and argument texts.
    eString getNameTag() const;
    // The name tag and the body token about to be read, or "<end>".
    eString getContext() const;
    // Reads "(" arg, arg ... ")" through t (the preprocessor), one token each.
    void parseArgs(Tokenizer* t);
    // The next expanded token, or null when the body is used up.
    eRef<Token> getToken(bool skipEol, Tokenizer* t);
    // Only an identifier followed by a string that holds a non-digit cannot be joined.
    static bool canConcat(eRef<Token> a, eRef<Token> b);
};

class PPTokenizer : public Tokenizer {
public:
    // Limits on what a text may ask of the reader; going past one is fatal.
    static constexpr int kMaxIncludeDepth = 32;        // files open inside one another
    static constexpr int kMaxIncludes = 4096;          // include directives in one reading
    static constexpr int kMaxMacroDepth = 256;         // macro calls inside one another
    static constexpr unsigned kMaxMacroTokens = 1u << 22; // tokens out of macros in one reading

    explicit PPTokenizer(const char* name);
    ~PPTokenizer() override;
    PPTokenizer(const PPTokenizer&) = delete;
    PPTokenizer& operator=(const PPTokenizer&) = delete;

    eRef<Token> getToken(bool skipEol) override;
    void ungetToken(eRef<Token> token) override;
    // Also true while a macro call still holds tokens, so that a reader
    // looping on it does not lose what a macro yields at the end of a file.
    bool hasMoreTokens() override;
    // Reads the source again from the start: defines and macros are forgotten,
    // and included files are replayed from memory, not loaded again.
    void restart() override;
    eString getName() override { return current->getName(); }
    int getLine() override { return current->getLine(); }
    [[noreturn]] void error(const char* message, Token* token) override;
    void dumpContextInfo(std::ostream& out) override;

    // name alone (no '/' or '\') is taken from base's folder.
    static eString buildFileName(const eString& base, eString name);

private:
    // Every identifier read is looked up, so defines and macros are hashed by
    // name. A name is keyed by its text up to the first 0, as eString compares.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // A macro version: the name views its key in macroVersions, which stays
    // in place until the tables are cleared together.
    struct VersionKey {
        std::string_view name;
        int argCount;
        bool operator==(const VersionKey&) const = default;
    };
    struct VersionHash {
        std::size_t operator()(const VersionKey& k) const { return NameHash{}(k.name) * 31 + unsigned(k.argCount); }
    };

    eRef<Token> pushedBack;
    FileTokenizer mainFile;
    std::unordered_map<std::string, eRef<Token>, NameHash, std::equal_to<>> defines;
    // The versions of each macro name in the order of definition (the order
    // a missing version lists them in), and each version by argument count.
    std::unordered_map<std::string, std::vector<eRef<Macro>>, NameHash, std::equal_to<>> macroVersions;
    std::unordered_map<VersionKey, eRef<Macro>, VersionHash> macros;
    eArray<Tokenizer*> includeTokenizers; // owned, in the order of opening
    eArray<Tokenizer*> includeStack;      // not owned, innermost last
    int includeCount = 0;
    Tokenizer* current;
    eArray<eRef<MacroExpandContext>> expansionStack;
    int argumentDepth = 0;     // macro calls whose arguments are being read
    unsigned macroTokens = 0;  // tokens macros gave since the start

    void directive();
    // Reads the call's arguments and pushes the version with that many.
    void callMacro(const eRef<Token>& name);
    eString expansionText() const;
};
