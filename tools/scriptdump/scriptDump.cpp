/*
 * Writes a script as a text report: its header, the state tree, the gadget and node tables, then
 * properties, handlers, code blocks and shifts. The state tree is flattened once into a list, and
 * the later sections draw on that list, so they meet the states in the same order. A temporary
 * actor is tied to the script for the whole run, because turning properties, senders and code into
 * text takes an actor. The last four sections appear only when they have entries.
 */
#include "scriptdump/scriptDump.h"

#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/When.h"
#include "script/code.h"

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The states in the order the runtime visits them: each, then its children.
void collect(State* s, std::vector<State*>& out)
{
    // The script itself becomes the first entry, since dumpScript passes the namespace as the root
    // state.
    out.push_back(s);
    for (State* child : s->getChildren())
        collect(child, out);
}

std::string fullName(const State* s)
{
    return *s->getFullName();
}

// Each line of text after indent blanks; no trailing line of its own.
void indented(std::ostream& os, const eString& text, const char* indent)
{
    std::string line;
    for (const char* p = *text;; ++p) {
        // The closing null counts as a line end too, so a last line without a newline is still
        // written. Empty lines are dropped: a, an empty line and b come out as two lines.
        if (*p == '\n' || *p == 0) {
            if (!line.empty())
                os << indent << line << '\n';
            line.clear();
            if (*p == 0)
                return;
            continue;
        }
        line += *p;
    }
}

// Every shift statement of a code tree, with where it goes and where leaving
// stops.
class ShiftLister : public CodeAction {
public:
    ShiftLister(std::ostream& os, const std::string& where) : os(os), where(where) {}
    int voidAction(VoidInstruction* i) override
    {
        // The cast yields null for other kinds of statement, which add nothing to the list; the
        // result is 0 either way.
        if (auto* shift = dynamic_cast<ShiftInstruction*>(i)) {
            // A missing target or owner shows as a question mark, because fullName would follow
            // the null pointer.
            const ShiftInfo& info = shift->shiftInfo;
            os << "  " << where << ": " << (info.target ? fullName(info.target) : "?") << "  common "
               << (info.owner ? fullName(info.owner) : "?") << '\n';
        }
        return 0;
    }

private:
    std::ostream& os;
    // Held as a copy: the callers build this label as a temporary, which is gone by the time
    // traverse runs.
    std::string where;
};

// One table row; where is the full name of the state in which the entry was first met.
struct Declared {
    std::string name, type, where;
};

} // namespace

void dumpScript(Namespace* ns, std::ostream& os)
{
    // An actor running the script names the gadgets in the code's text.
    eRef<Actor> actor(new Actor(ns->getName()));
    actor->setNamespace(ns);

    os << "actor " << *ns->getName() << '\n';
    os << "source: " << *ns->getSourceName() << '\n';
    // Climbs from the direct base upwards, so the nearest base is listed first.
    for (Namespace* base = ns->getBase(); base; base = base->getBase())
        os << "extends: " << *base->getName() << " (" << *base->getSourceName() << ")\n";
    os << "persistent: " << (ns->isPersistent() ? "yes" : "no") << '\n';
    os << "gadgets: " << ns->getNumGadgets() << ", nodes: " << ns->getNumNodes() << '\n';

    std::vector<State*> states;
    collect(ns, states);

    os << "\nstates\n";
    for (State* s : states) {
        // Two blanks more per level: depth 0 gives 2 and depth 2 gives 6. A negative depth counts
        // as 0.
        os << std::string(size_t(2 + 2 * (s->getDepth() > 0 ? s->getDepth() : 0)), ' ') << *s->getName() << "  depth "
           << s->getDepth();
        if (s->getDefault())
            os << "  default";
        if (s->getTerminal())
            os << "  terminal";
        if (s->getAnimName().length())
            os << "  anim \"" << *s->getAnimName() << '"';
        if (s->getAnimPrefix().length())
            os << "  prefix \"" << *s->getAnimPrefix() << '"';
        if (s->getInherited())
            os << "  from " << fullName(s->getInherited());
        os << '\n';
    }

    // Declarations by index, from every state and the states it inherits.
    std::map<int, Declared> gadgets, nodes;
    // The same index can turn up several times, and try_emplace keeps the first. A state's own
    // declaration therefore wins over one it inherits, and a state earlier in the list wins over a
    // later one.
    for (State* s : states)
        for (State* x = s; x; x = x->getInherited()) {
            for (const GadgetDesc& d : x->getGadgets())
                gadgets.try_emplace(d.index, Declared{*d.name, d.type ? d.type->getName() : "<none>", fullName(x)});
            for (NodeRef* ref : x->nodeRefs())
                nodes.try_emplace(ref->getNodeIndex(),
                                  Declared{*ref->getName(),
                                           ref->getRequiredType() ? ref->getRequiredType()->getName() : "<none>",
                                           fullName(x)});
        }
    os << "\ngadget table\n";
    for (int i = 0; i < ns->getNumGadgets(); ++i) {
        auto it = gadgets.find(i);
        if (it == gadgets.end())
            os << "  #" << i << "  <none>\n";
        else
            os << "  #" << i << "  " << it->second.name << "  " << it->second.type << "  in " << it->second.where
               << '\n';
    }
    os << "\nnode references\n";
    const eArray<eString>& paths = ns->getNodePaths();
    for (int i = 0; i < ns->getNumNodes(); ++i) {
        auto it = nodes.find(i);
        os << "  #" << i << "  ";
        if (it == nodes.end())
            os << "<none>";
        else
            os << it->second.name << "  " << it->second.type;
        // The path list may be shorter than the node count, so its length is checked on its own. A
        // row can have a path without a declaration, or the reverse.
        if (i < paths.count)
            os << "  \"" << *paths[i] << '"';
        if (it != nodes.end())
            os << "  in " << it->second.where;
        os << '\n';
    }

    // Set by the first entry written, which puts the heading before itself. Section properties and
    // plain ones share the flag, so there is one heading for both and none when neither exists.
    bool any = false;
    for (State* s : states) {
        for (StringSection* section : s->getSections())
            for (StringProperty* p : section->getProperties()) {
                if (!any)
                    os << "\nproperties\n";
                any = true;
                os << "  " << fullName(s) << ": " << *section->getName() << "." << *p->getKey() << " = \""
                   << *p->getValue() << "\"\n";
            }
        for (Property* p : s->getProperties()) {
            if (!any)
                os << "\nproperties\n";
            any = true;
            os << "  " << fullName(s) << ": " << *p->toString(actor) << '\n';
        }
    }

    any = false;
    for (State* s : states)
        for (When* when : s->getWhens()) {
            if (!any)
                os << "\nhandlers\n";
            any = true;
            os << "  " << fullName(s) << ": when " << *when->getSenderAsString(actor) << "." << *when->getMsgName()
               << '\n';
            // A handler without code keeps its "when" line and gets no body.
            if (when->getCode())
                indented(os, when->getCode()->toString(actor), "    ");
        }

    any = false;
    for (State* s : states) {
        // Fixes the order enter, update, leave within a state; a null block is skipped along with
        // its label.
        const std::pair<const char*, VoidInstruction*> blocks[] = {
            {"enter", s->getEnterCode()}, {"update", s->getUpdateCode()}, {"leave", s->getLeaveCode()}};
        for (const auto& [label, code] : blocks) {
            if (!code)
                continue;
            if (!any)
                os << "\ncode\n";
            any = true;
            os << "  " << fullName(s) << ": " << label << '\n';
            indented(os, code->toString(actor), "    ");
        }
    }

    // Shift targets and common states, which the code's text names briefly.
    std::ostringstream shifts;
    // Shifts are gathered in a string first, since only the traversal shows whether there are any
    // and so whether the heading is needed.
    for (State* s : states) {
        const std::pair<const char*, VoidInstruction*> blocks[] = {
            {"enter", s->getEnterCode()}, {"update", s->getUpdateCode()}, {"leave", s->getLeaveCode()}};
        for (const auto& [label, code] : blocks)
            if (code) {
                // For a state S the label is "S enter", so a shift to T with owner C reads "S
                // enter: T  common C".
                ShiftLister lister(shifts, fullName(s) + " " + label);
                code->traverse(lister);
            }
        for (When* when : s->getWhens())
            if (when->getCode()) {
                ShiftLister lister(shifts, fullName(s) + " when " + std::string(*when->getMsgName()));
                when->getCode()->traverse(lister);
            }
    }
    if (!shifts.str().empty())
        os << "\nshifts\n" << shifts.str();
    // Undoes the tie made at the top before the eRef gives up the actor, so no toString(actor)
    // call may come after this.
    actor->setNamespace(nullptr);
}
