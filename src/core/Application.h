// eApplication: the engine's frame driver, one instance for the whole run.
// Only the current-instance pointer and the observer are here so far: nodes
// that face the camera read the observer through it. The scene, the draw
// context, the frame hooks and the statistics come with the main loop.
#pragma once

#include "core/lang.h"

class eObserver;

class eApplication : public eObject {
public:
    // The one application: set by the constructor, cleared by the destructor.
    static eApplication* _Current;
    static int _InstanceCount;

    eApplication();
    ~eApplication() override;
    eApplication(const eApplication&) = delete;
    eApplication& operator=(const eApplication&) = delete;

    virtual eObserver* getObserver();
    // Holds a counted reference; null releases it.
    void setObserver(eObserver* o);

private:
    eRef<eObserver> observer;
};
