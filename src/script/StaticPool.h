// StaticPool: the gadgets that exist once for the whole program (the script
// package's log, key and random source, and a few of other packages). Scripts
// reach them by name without declaring them; the pool begins and ends them
// with every level, restarts them with it, and writes a reference to one into
// archives as its class: no two members share a class, a name or an object.
#pragma once

class Gadget;
class eArchive;

class StaticPool {
public:
    static constexpr int MAX_INSTANCES = 16;

    // Appends a member; a second registration of the object, of its name or
    // of its class, and a seventeenth member, are fatal.
    void registerGadget(Gadget* gadget);
    // Every member in pool order, with no actor and no state.
    void begin();
    void end();
    void restart();
    // A reference to a member as its class id; on load the member of exactly
    // that class, fatal when the pool has none.
    void serializeGadget(eArchive& archive, Gadget*& gadget);

    int getCount() const { return count; }
    Gadget* getGadget(int i) const { return i >= 0 && i < count ? gadgets[i] : nullptr; }

private:
    Gadget* gadgets[MAX_INSTANCES] = {}; // not counted: members live as long as the program
    int count = 0;
};

extern StaticPool theStaticPool;
