// A fresh console back end for each test: the graphics stand-in initialised,
// the module state at its start values, drawInit done, one draw context with
// an observer (near 2, far 500), and the recorder on.
#pragma once

#include "core/debugKeys.h"
#include "gx/gx_record.h"
#include "gx_util.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A float controller giving a + b·t.
class LinearCtrl : public eCtrl<float> {
public:
    float a, b;
    LinearCtrl(float a_, float b_) : a(a_), b(b_) {}
    float getValue(float t) override { return a + b * t; }
};

// A material of the given flags with one texture per bitmap (null entries
// allowed), and an optional lighting state.
inline eRef<eMaterial> makeMaterial(unsigned flags, std::vector<eBitmap*> bitmaps, eMaterialState* state = nullptr)
{
    eRef<eMaterial> m(new eMaterial);
    m->flags = static_cast<uint8_t>(flags);
    for (eBitmap* b : bitmaps)
        m->textures.add(eRef<eTexture>(b ? new eTexture(b) : nullptr));
    m->state = state;
    return m;
}

// An 8 x 4 bitmap of one colour: RGBA8, or a palette bitmap whose every index
// names that colour (uploaded as two palettes).
inline eRef<eBitmap> solidBitmap(GXColor c, bool palette = false)
{
    eRef<eBitmap> b(new eBitmap(8, 4, palette ? eBitmap::PAL8_RGBA8 : eBitmap::RGBA8));
    b->name = "levels/solid.tga";
    if (palette) {
        for (int i = 0; i < 32; ++i)
            b->pixels[i] = 1;
        for (int i = 0; i < 256; ++i) {
            const bool mine = i == 1;
            b->palette[4 * i] = mine ? c.r : 0;
            b->palette[4 * i + 1] = mine ? c.g : 0;
            b->palette[4 * i + 2] = mine ? c.b : 0;
            b->palette[4 * i + 3] = mine ? c.a : 0;
        }
    } else {
        for (int i = 0; i < 32; ++i) {
            b->pixels[4 * i] = c.r;
            b->pixels[4 * i + 1] = c.g;
            b->pixels[4 * i + 2] = c.b;
            b->pixels[4 * i + 3] = c.a;
        }
    }
    return b;
}

class BackendTest : public ::testing::Test {
protected:
    std::unique_ptr<eDrawContext> dc;
    eRef<eObserver> observer;

    void SetUp() override { fresh(); }
    // The switches and colours are the back end's globals: a test that turns
    // one on must not hand it to the tests of other suites.
    void TearDown() override
    {
        GXHostRecord(false);
        esetKeyToggleCount(65, 0);
        defaultState();
    }

    static void defaultState()
    {
        _pva = _occ = _tme = _tlut32 = _fast = _ccbugfix = false;
        _opacityAsByte = 255;
        _occColor = {255, 255, 255, 255};
        _GlobalAmb = ePoint4(0, 0, 0, 0);
        _GlobalAmbAsCXColor = {0, 0, 0, 0};
        _fogColor = {0, 0, 0, 0};
        _CurrentDepthFn = GX_LEQUAL;
        for (ePoint4& e : _AmbLightTable)
            e = ePoint4(0, 0, 0, 0);
        _numActiveA3DLights = _TopLight = 0;
        _LightMask = 0;
    }

    void fresh()
    {
        GXHostRecord(false);
        gxt::init(16, 16);
        defaultState();
        drawInit();
        dc.reset();
        dc = std::make_unique<eDrawContext>();
        observer = new eObserver;
        observer->nearPlane = 2.0f;
        observer->farPlane = 500.0f;
        dc->observer = observer;
        GXHostRecord(true);
    }

    // The calls recorded since the last look whose text starts with one of
    // the prefixes (all calls without prefixes); the log is emptied.
    static std::vector<std::string> calls(std::initializer_list<const char*> prefixes = {})
    {
        std::vector<std::string> out;
        for (const std::string& c : GXHostCallLog()) {
            bool keep = prefixes.size() == 0;
            for (const char* p : prefixes)
                keep = keep || c.starts_with(p);
            if (keep)
                out.push_back(c);
        }
        GXHostClearCallLog();
        return out;
    }
};
