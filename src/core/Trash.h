// The debug shape queue: shapes meant to be drawn over the scene while the
// developer keys switch them on. Nothing queues a shape on this console, so
// what matters is the per-frame clearing and the enabled flag it refreshes,
// which other subsystems read before printing debug text of their own.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "core/lang.h"

class eTrashShape : public eRefCounter {
    E_TYPE(eTrashShape)
public:
    eTrashShape() = default;
    int vhandler(eMsg* msg) override { return eObject::handler(this, msg); }
    virtual void draw() = 0;

    float scale[3] = {1.0f, 1.0f, 1.0f};
    unsigned flags = 0;
};

class eTrashBox : public eTrashShape {
    E_TYPE(eTrashBox)
public:
    void draw() override {}
    ePoint3 min, max;
};

class eTrashOBox : public eTrashShape {
    E_TYPE(eTrashOBox)
public:
    void draw() override {}
    ePoint3 centre, axes[3];
};

class eTrashLine : public eTrashShape {
    E_TYPE(eTrashLine)
public:
    void draw() override {}
    ePoint3 from, to;
};

class eTrashSphere : public eTrashShape {
    E_TYPE(eTrashSphere)
public:
    void draw() override {}
    ePoint3 centre;
    float radius = 0.0f;
};

class eTrashCylinder : public eTrashShape {
    E_TYPE(eTrashCylinder)
public:
    void draw() override {}
    ePoint3 base;
    float radius = 0.0f, height = 0.0f;
};

class eTrashText3D : public eTrashShape {
    E_TYPE(eTrashText3D)
public:
    void draw() override {}
    ePoint3 at;
    eString text;
};

class eTrash {
public:
    eTrash() = default;
    eTrash(const eTrash&) = delete;
    eTrash& operator=(const eTrash&) = delete;
    ~eTrash() { clear(); }

    // Once per unfrozen frame, before the update steps: clears the queue
    // unless 'z' is on, the 'Z' count modulo 5 is 3 or 4 and R is released.
    void start();
    // Clears the queue (the application's restart).
    void empty() { clear(); }
    void add(eTrashShape* shape) { queue.add(eRef<eTrashShape>(shape)); }
    int length() const { return queue.length(); }

    // Debug shapes switched on (developer key 'z'), refreshed at each clearing.
    bool enabled = false;

private:
    void clear();
    eArray<eRef<eTrashShape>> queue;
};

extern eTrash theTrash;
