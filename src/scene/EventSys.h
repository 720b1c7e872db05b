// The event system: delayed sends. Firing an action hands it to the event
// system of the current scene, which keeps every pending send in a heap
// ordered by due time and runs the sends whose time has come at the start of
// every scene update. Time is the scene clock (30 units a second).
#pragma once

#include "core/Array.h"
#include "core/lang.h"
#include "scene/actions.h"

class eEventSys : public eObject {
    E_TYPE(eEventSys)
    E_HANDLER()
public:
    // One pending send. An action is queued as a copy held by the entry
    // (with counts on its target and parameter), so no entry points into the
    // table that fired it, whatever becomes of the table; other executables
    // are held by pointer, counted when they are counted objects, and must
    // otherwise outlive their entries. A counted sender is held counted until
    // the send has run.
    class LatentAction : public eAction {
    public:
        float dueTime = 0.0f;
        eObject* sender = nullptr;
        eRef<eRefCounter> senderHold;
        eExecable* executable = nullptr; // null: run the entry's own action
        eRef<eRefCounter> executableHold;
    };

    float clock = 0.0f;
    // The heap, entry i of the rules at index i - 1.
    eArray<LatentAction> queue;
    // Set by nothing but the option "-noeslog", which clears it.
    static bool _IsLogEnabled;

    eEventSys() = default;
    eEventSys(const eEventSys&) = delete;
    eEventSys& operator=(const eEventSys&) = delete;

    // Runs the executable now when delay <= 0 (or not a number), else queues
    // it at clock + delay.
    void schedule(eExecable* executable, eObject* sender, float delay);
    // Advances the clock and runs every entry due strictly before it.
    void update(float dt);
    // Clock 0, every pending send dropped unrun.
    void restart();

    int pending() const { return queue.count; }

private:
    unsigned restarts = 0;
    float due(int i) const { return queue[i - 1].dueTime; }
    void exchange(int i, int j);
    void insert(LatentAction&& entry);
    void removeTop();
    static void run(LatentAction& entry);
};

extern unsigned eEventSys_ClassID;
