/*
 * Turns a script's textual node paths into scene nodes. NodeRef holds and archives the name,
 * required type and table index; its link passes each request to a new NodeRefLinker, whose match
 * walks the path recursively through parents and child groups. Failures go to
 * NodeRefLinker::failed, where the static _LinkMode, shared by all linkers, decides between a
 * fatal error, a printed warning and silence. A linker stores its arguments in members before it
 * walks, since match and failed both read them.
 */
#include "script/NodeRef.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Group.h"
#include "scene/Node.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

E_REGISTER_CLASS(NodeRef, 0x7ea0002, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(NodeRefLinker, 0x7ea0022, eObject, &NodeRefLinker::handler)

int NodeRefLinker::_LinkMode = 0;

// Walks text and pattern in step and recurses only at a '*', trying the rest of the pattern at
// each remaining character. For "ab" and "*b" it tries "ab", then "b", which matches. A '*' ending
// the pattern accepts whatever is left, even nothing, so "a*" matches "a".
bool stringMatch(const char* text, const char* pattern)
{
    for (;;) {
        if (*pattern == '*' && pattern[1] == '\0')
            return true;
        if (*text == '\0' && *pattern == '\0')
            return true;
        if (*pattern == '*') {
            for (const char* from = text; *from; ++from)
                if (stringMatch(from, pattern + 1))
                    return true;
            return false;
        }
        if ((*pattern == '?' && *text != '\0') || (*text != '\0' && *text == *pattern)) {
            ++text;
            ++pattern;
            continue;
        }
        return false;
    }
}

// ---- NodeRef

NodeRef::NodeRef(const eString& name, const eTypeInfo* type, int nodeIndex)
    : name(name), type(type), nodeIndex(nodeIndex)
{
}

NodeRef::NodeRef(NodeRef& source, eCloner& cloner)
    : eRefCounter(source, cloner), name(source.name), type(source.type), nodeIndex(source.nodeIndex)
{
}

eObject* NodeRef::clone(eCloner& cloner)
{
    return new NodeRef(*this, cloner);
}

// The order of these three fields is the archive layout, for loading and saving alike.
void NodeRef::serialize(eArchive& ar)
{
    ar << name;
    ar << type;
    ar.swap4(&nodeIndex);
    // Only nodes can be linked: a reference to anything else could never be
    // bound and has no name to report.
    if (ar.isLoading() && (!type || !type->isSpecializationOf(&eNode::_TypeInfo)))
        errorf("%s: bad archive: node reference '%s' requires %s, not a node class.", ar.name(), *name,
               type ? type->getName() : "no class");
}

// The result is not kept here: one reference serves every actor running the script, so the caller
// stores the node in that actor's own table.
eNode* NodeRef::link(eNode* root, Actor* actor, const eString& path)
{
    NodeRefLinker linker;
    return linker.link(root, actor, name, path, type);
}

void NodeRef::dump(Actor* actor, std::ostream& os, int indent)
{
    // The path table belongs to the script and the node table to the actor, so each gets its own
    // bounds check. A null actor or an index outside both prints an empty path and "<not linked>".
    const char* path = "";
    const Namespace* ns = actor ? actor->getNamespace() : nullptr;
    if (ns && nodeIndex >= 0 && nodeIndex < ns->getNodePaths().count)
        path = *ns->getNodePaths()[nodeIndex];
    eNode* node = actor && nodeIndex >= 0 && nodeIndex < actor->nodes.count ? actor->nodes[nodeIndex] : nullptr;
    os << std::string(size_t(indent > 0 ? indent : 0), ' ') << "node " << name << "[\"" << path << "\"] = ";
    if (node)
        os << node->getFullName();
    else
        os << "<not linked>";
    os << std::endl;
}

// ---- NodeRefLinker

int NodeRefLinker::handler(eObject* self, eMsg* msg)
{
    // Returns 1 for an option it takes and -1 for one it does not; the chosen mode holds for every
    // later link.
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (!option)
            return -1;
        static const struct {
            const char* text;
            int mode;
        } options[] = {{"-bonrl", 0}, {"-lnrl", 1}, {"-snrl", 2}};
        for (const auto& o : options)
            if (*option == o.text) {
                _LinkMode = o.mode;
                return 1;
            }
        return -1;
    }
    return eObject::handler(self, msg);
}

eNode* NodeRefLinker::link(eNode* root, Actor* actor, const eString& refName, const eString& path,
                           const eTypeInfo* type)
{
    this->actor = actor;
    this->path = path;
    this->refName = refName;
    this->type = type;

    const char* p = *path;
    eNode* node;
    // A leading '/' starts at the scene root, and the first segment is sought below it: "/a/b"
    // looks for a among the root's children. Other paths start at the actor.
    if (*p == '/') {
        if (p[1] == '\0')
            return root;
        node = match(root, p + 1);
    } else {
        node = match(actor, p);
    }
    if (!node)
        failed("node not found", nullptr);
    return node;
}

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A group both to the registry and to C++ (the registry parent need not be
// the C++ base).
eGroup* asGroup(eNode* node)
{
    return node && node->instanceOf(&eGroup::_TypeInfo) ? dynamic_cast<eGroup*>(node) : nullptr;
}

bool isOf(eNode* node, const eTypeInfo* type)
{
    return !type || node->instanceOf(type);
}

} // namespace

// Takes one leading element per call and recurses with the rest: "../../x" goes to the parent with
// "../x", to the grandparent with "x", then searches the children there. The special forms must be
// tested before the plain segment search, which would take ".." for a child's name.
eNode* NodeRefLinker::match(eNode* node, const char* p)
{
    if (!node)
        return nullptr;
    if (std::strcmp(p, ".") == 0)
        return node;
    if (std::strcmp(p, "..") == 0 || std::strcmp(p, "../") == 0) {
        eNode* parent = node->getParent();
        if (!parent) {
            failed("no parent found", nullptr);
            return nullptr;
        }
        if (isOf(parent, type))
            return parent;
        const std::string reason = std::string("node is not a ") + (type ? type->getName() : "<none>");
        failed(reason.c_str(), p);
        return nullptr;
    }
    if (std::strcmp(p, "..*") == 0) {
        for (eNode* up = node->getParent(); up; up = up->getParent())
            if (isOf(up, type))
                return up;
        failed("no parent found", nullptr);
        return nullptr;
    }
    if (startsWith(p, "../")) {
        eNode* parent = node->getParent();
        if (!parent) {
            failed("no parent found", p + 3);
            return nullptr;
        }
        return match(parent, p + 3);
    }
    // Reached by a path such as "a//b". Setting the mode to 0 first makes a malformed path fatal
    // whatever mode was chosen, and the mode stays 0 afterwards.
    if (*p == '/') {
        _LinkMode = 0;
        failed("confused with \"/\"", p);
        return nullptr;
    }
    if (startsWith(p, "*/*/")) {
        _LinkMode = 0;
        failed("confused with '*/*/'", p);
        return nullptr;
    }
    if (startsWith(p, "*/")) {
        if (eNode* found = match(node, p + 2))
            return found;
        if (eGroup* group = asGroup(node))
            for (int i = 0; i < group->getNumChildren(); ++i)
                if (eNode* found = match(group->children[i], p))
                    return found;
        return nullptr;
    }

    const char* slash = std::strchr(p, '/');
    const bool last = slash == nullptr;
    const std::string segment = last ? std::string(p) : std::string(p, size_t(slash - p));
    // Only the last segment is held to the required type; an earlier one must be a group, as the
    // walk continues among its children.
    const eTypeInfo* filter = last ? type : &eGroup::_TypeInfo;
    eGroup* group = asGroup(node);
    if (!group)
        return nullptr;
    for (int i = 0; i < group->getNumChildren(); ++i) {
        eNode* child = group->children[i];
        if (!child)
            continue;
        if (isOf(child, filter) && stringMatch(*child->getName(), segment.c_str())) {
            if (last)
                return child;
            // A dead end below this child does not end the search: later siblings matching the
            // same segment still get their turn.
            if (eNode* found = match(child, slash + 1))
                return found;
        }
        // Such a group uses up no segment, so p is passed on unchanged. It is searched in sibling
        // order, and a match inside it wins over a later sibling.
        if (child->getName().length() > 0 && (*child->getName())[0] == '#' && asGroup(child))
            if (eNode* found = match(child, p))
                return found;
    }
    return nullptr;
}

void NodeRefLinker::failed(const char* reason, const char* context)
{
    if (_LinkMode == 2)
        return;
    std::string message = std::string("Failed to link: ") + (type ? type->getName() : "<none>") + " " + *refName +
                          "(\"" + *path + "\").\n\nreason: " + reason + ".\n\nactor:  " +
                          (actor ? *actor->getFullName() : "<none>") + "\nscript: " +
                          (actor ? *actor->scriptName : "<none>");
    if (context)
        message += std::string("\nlinker context: <") + context + ">.";
    if (_LinkMode == 0)
        errorf("%s", message.c_str());
    std::printf(" ------------------------------------------------\nWARNING: %s\n"
                " ------------------------------------------------\n",
                message.c_str());
}
