// eSample: a resident sound sample, shared by everything that plays it and
// kept by the sample cache under its name. The sample data, its rate and
// loop points come with the sound system; for now a sample is its name.
#pragma once

#include "core/String.h"
#include "core/lang.h"

class eSample : public eRefCounter {
public:
    explicit eSample(const eString& name) : name(name) {}

    const eString& getName() const { return name; }
    void setName(const eString& n) { name = n; }

private:
    // The cache key: the requested name with '/' turned into '\'.
    eString name;
};
