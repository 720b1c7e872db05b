/*
 * Drives the engine's frame. tick records the timing curves, draws the scene as the previous tick
 * left it, reads input, and then advances the scene in equal substeps unless the application is
 * frozen. The measurements travel one frame behind: update and draw store their durations, the
 * next updateFPS copies them into ring buffers, and drawFPS plots those while the statistics
 * display is on. The rest loads scenes, moves the observer by mouse and hands command-line options
 * to the registered classes. Scene and observer are replaced separately, so the loading code
 * detaches the one from the other and joins them again.
 */
#include "core/Application.h"

#include "collision/AxisList.h"
#include "collision/QueryShapes.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/Trash.h"
#include "core/debugKeys.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "platform/debugHooks.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "platform/vmuser.h"
#include "render/DrawContext.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/gcn/gl.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/StaticPool.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

// The application constructed last. The destructor clears it only when it still points at the
// object being destroyed.
eApplication* eApplication::_Current = nullptr;
int eApplication::_InstanceCount = 0;
unsigned char eApplication::_KeyToggleCount[256] = {};

// The dt given to tick, before the time scale; it is set while frozen too.
float eApplication_tick_delta = 0.0f;
// Duration of the latest update call, not the sum over a tick's substeps. Curve mode 0 zeroes it
// after plotting, so a tick without substeps does not show an old time again.
float lastUpdateTime = 0.0f;
float lastDrawTime = 0.0f;

// One-frame values: in the user curve modes updateFPS copies each into its ring and sets it back
// to 0, so code that wants a continuous curve must set its value every frame.
float userYData, userRData, userGData, userBData, userPData, userTData, userWData;
const char *userYName, *userRName, *userGName, *userBName, *userPName, *userTName, *userWName;
// Ring buffers; curveSampleCount modulo kCurveSamples is the slot written next.
float userYDatas[kCurveSamples], userRDatas[kCurveSamples], userGDatas[kCurveSamples], userBDatas[kCurveSamples],
    userPDatas[kCurveSamples], userTDatas[kCurveSamples], userWDatas[kCurveSamples];
ePoint2 ywPadLeftStick, rwPadLeftStick, gwPadLeftStick, wwPadLeftStick;
ePoint2 user2dYDatas[kTraceSamples], user2dRDatas[kTraceSamples], user2dGDatas[kTraceSamples],
    user2dWDatas[kTraceSamples];

unsigned State_enter_Count, State_findProp_Count, _streq_Count, _strneq_Count;

namespace {

// Answers 0 for every node, so one traversal reaches geometries at any depth.
struct UnloadMaterials : eTraverseAction {
    int action(eNode* node) override
    {
        if (node->instanceOf(&eGeometry::_TypeInfo)) {
            auto* geometry = static_cast<eGeometry*>(node);
            geometry->deleteDList();
            if (eMaterial* m = geometry->getMaterial())
                m->unload();
        }
        return 0;
    }
};

// Rates how well vertices are shared. One strip of 100 triangles needs 102 vertices, so 1.02 is
// the top rating, while separate triangles cost 3.0 each and get the last. A value below 1 also
// arises when nothing was drawn, because draw then passes 0.
const char* triangleRating(float perTriangle)
{
    if (perTriangle < 1.0f)
        return "<someting is wrong>";
    if (perTriangle < 1.05f)
        return "excelent";
    if (perTriangle < 1.2f)
        return "good";
    if (perTriangle < 1.5f)
        return "normal";
    return "lame";
}

} // namespace

// Rounds up, so that no substep is longer than 1/25 s: 1/60 s gives 0.42 and thus one step, 0.1 s
// gives 2.5 and thus three steps of 0.033 s. Zero gives no step.
int updateStepCount(float dt)
{
    return int(std::ceil(25.0f * dt));
}

void unloadMaterials(eNode* root)
{
    if (!root)
        return;
    UnloadMaterials walk;
    root->traverse(walk);
}

eApplication::eApplication() : drawContext(new eDrawContext), scene(new eScene)
{
    _Current = this;
    ++_InstanceCount;
    char logName[] = "engine_log";
    eLogf_Init(logName, false);
    eSoundDevice::initialize(gleWindowHandle());
}

eApplication::~eApplication()
{
    theFactory.purge();
    // A second application may have taken the pointer over since; its registration must survive
    // this one's end.
    if (_Current == this)
        _Current = nullptr;
    --_InstanceCount;
    // The scene's emitters end their sounds before the cache lets the
    // samples go: a sound only points at its sample.
    scene = nullptr;
    theMusicManager.releaseAtExit();
    eSoundDevice::removeSmpls();
    eSoundDevice::terminate();
    postDrawCallbacks.empty();
    eLogf_Exit();
    drawContext = nullptr;
    observer = nullptr;
}

// Needs a scene, since the new observer becomes its child. The old observer is detached first, or
// the scene would keep both. Calling this again puts the view back to its start values.
void eApplication::createObserver()
{
    if (observer && observer->parent)
        observer->parent->detachChild(observer);
    observer = new eObserver("observer", ePoint3(0, 0, 0), 0, 0);
    observer->name = "$observer";
    scene->attachChild(observer, -1);
    observer->setPersp(75.0f);
    observer->setRange(16.0f, 220000.0f);
    observer->local.position = ePoint3(0, -300, 0);
    observer->setPitchYaw(0, 0);
}

void eApplication::onKey(int key)
{
    if (key != 13)
        return;
    // Freezing stops the substeps and the recording of curves; tick still draws and reads input.
    frozen = !frozen;
    std::printf("toggleFreeze()\n");
    dprintf("toggle freeze\n");
}

void eApplication::onPassiveMouseMove(int x, int y)
{
    passiveX = x;
    passiveY = y;
}

void eApplication::onMouseWheel(int delta)
{
    if (!observer || observer->getCtrl())
        return;
    if (observer->ortho) {
        // The floor of 10 keeps both half extents positive, so zooming in for long cannot turn the
        // box inside out.
        const float w = std::max(10.0f, observer->orthoBox[0] - 5.0f * float(delta));
        const float h = std::max(10.0f, observer->orthoBox[3] - 5.0f * float(delta));
        observer->setOrtho(-w, w, -h, h);
    } else {
        observer->local.position = observer->local.position + observer->direction * (300.0f * float(delta));
    }
}

void eApplication::onMouseMove(int x, int y)
{
    if (observer && !observer->getCtrl()) {
        // Movement since the last mouse event of any kind. The tests below are independent, so
        // with several buttons held their effects add up.
        const float dx = float(x - mouseX), dy = float(y - mouseY);
        // A drag of 200 pixels turns by 180, with vertical movement as the first argument and
        // horizontal as the second.
        if (mouseButtons & 1)
            observer->rotate(180.0f * dy / 200.0f, 180.0f * dx / 200.0f);
        if (mouseButtons & 4)
            observer->local.position =
                observer->local.position + observer->right * (-10.0f * dx) + observer->direction * (10.0f * dy);
        if (mouseButtons & 2)
            observer->local.position =
                observer->local.position + observer->right * (-10.0f * dx) + observer->up * (10.0f * dy);
    }
    // Stored even when no button is down or the observer has its own control, so that a later drag
    // starts from the current place without a jump.
    mouseX = x;
    mouseY = y;
}

void eApplication::onMouseDown(int button, int x, int y)
{
    // One bit per button: button 2 sets the value 4 that onMouseMove tests. The mask keeps the
    // shift within the 32 bits for which it is defined.
    mouseButtons |= 1u << (button & 31);
    mouseX = x;
    mouseY = y;
}

void eApplication::onMouseUp(int button, int, int)
{
    mouseButtons &= ~(1u << (button & 31));
}

void eApplication::preTick()
{
    setDirtFlagForSounds();
}

// Drawing comes before updating, so the picture shows the state at the end of the previous tick.
// updateFPS runs first and therefore reads the times of the previous draw and update.
void eApplication::tick(float dt)
{
    eApplication_tick_delta = dt;
    updateFPS(dt);
    // A clock of 0 means that the scene has not been updated since the start or the last restart.
    // It gets one step of 1/60 s, even when frozen, so that the first draw has an updated scene;
    // moving the clock off 0 keeps this from repeating.
    if (clock == 0.0f) {
        std::printf("calling 1st update in _UPDATE_AFTER_DRAW mode.\n");
        eInputManager::update();
        update(1.0f / 60.0f, 0.0f);
        clock = 1.0f / 60.0f;
    }
    draw();
    // Placed before the frozen test, so input is still read while the scene stands still.
    eInputManager::update();
    if (frozen)
        return;
    // The time scale is applied before the steps are counted, so fast motion gets more steps, not
    // longer ones: 0.05 s at scale 2 is 0.1 s, three steps instead of two.
    const float scaled = dt * timeScale;
    const int n = updateStepCount(scaled);
    // A time scale of 0 makes no step at all, and no division by 0.
    subStep = n > 0 ? scaled / float(n) : 0.0f;
    theTrash.start();
    for (int i = 1; i <= n; ++i) {
        // Advanced before the call, so update receives the time at the end of its step.
        clock += subStep;
        update(subStep, clock);
    }
}

void eApplication::postTick()
{
    updateSoundsFromPausedEmiters(scene->lastStep, scene->clock);
    gleFlip();
}

void eApplication::postWindowOpen()
{
    eInputManager::create();
}

void eApplication::preWindowClose()
{
    unloadMaterials(scene);
    eInputManager::terminate();
}

void eApplication::preMainLoop()
{
    compileScene(scene);
}

// Takes seconds and hands the scene thirtieths of a second: a step of 1/60 s becomes 0.5. The draw
// context's time is set here and not in draw, so it stands still while no update runs.
void eApplication::update(float dt, float t)
{
    beginUpdateEvent();
    const u32 start = timerStart();
    drawContext->time = 30.0f * t;
    scene->update(30.0f * dt, 30.0f * t);
    lastUpdateTime = timerStop(start);
    endUpdateEvent();
}

// The measured time includes the callbacks and the statistics displays, so switching those on
// raises the draw curve.
void eApplication::draw()
{
    beginDrawEvent();
    const u32 start = timerStart();
    scene->draw(drawContext, getObserver());
    // Callbacks must not change the list from inside postDraw: removePostDrawCallback shifts the
    // later entries down under this loop.
    for (ePostDrawCallback* callback : postDrawCallbacks)
        callback->postDraw(drawContext);

    // The key steps through four displays: nothing, the graph, the text lines, and the graph with
    // printStats. Six presses, for example, give 6 % 4 = 2, the text lines.
    const int statsMode = egetKeyToggleCount(70) % 4;
    if (statsMode == 1 || statsMode == 3)
        drawFPS();
    if (statsMode == 3)
        drawContext->printStats();
    if (statsMode == 2) {
        const int* s = drawContext->frameStats;
        const int tris = s[STAT_OPAQUE_TRIS] + s[STAT_BLENDED_TRIS];
        // The larger of the two counts is the cost, so reusing vertices through a long index list
        // does not improve the rating. Without triangles the ratio is 0 rather than a division by
        // zero.
        const float perTriangle = tris ? float(std::max(s[STAT_VERTICES], s[STAT_INDICES])) / float(tris) : 0.0f;
        glePrintf(40, 40, "%i tris, %i verts, %i indices, %i objects, %i tex binds", tris, s[STAT_VERTICES],
                  s[STAT_INDICES], drawContext->visibleObjects, eDrawContext_numTextureBinds);
        glePrintf(40, 60, "%.2f verts per tri (%s), %.1f tris per object, %.1f fps", double(perTriangle),
                  triangleRating(perTriangle),
                  double(drawContext->visibleObjects ? float(tris) / float(drawContext->visibleObjects) : 0.0f),
                  double(averageFPS));
    }
    if (observer)
        observer->drawStats(0, 0);
    if (eisKeyToggled(84))
        drawContext->drawTextureCache();
    lastDrawTime = timerStop(start);
    endDrawEvent();
}

// dt must be above 0: fps is its reciprocal, and an infinite value would stay in highestFPS.
void eApplication::updateFPS(float dt)
{
    const float fps = 1.0f / dt;
    // Adds the time spent waiting for the display back in, for the curve only: 60 fps with a
    // lastVSyncTime of 1/120 is plotted as 90. The average, lowest and highest rates use plain
    // fps.
    const float recorded = fps * (1.0f + 60.0f * lastVSyncTime);
    if (!frozen) {
        const int i = curveSampleCount % kCurveSamples;
        // Thirteen curve sets in turn. Sets 0, 9 and 10 plot engine measurements; the other ten
        // plot the values that outside code left in the user variables.
        switch (egetKeyToggleCount(92) % 13) {
        case 0:
            userYName = "fps";
            userYDatas[i] = recorded;
            userWDatas[i] = float(_VMMissLatency) / 20.0f;
            userBName = "draw";
            // Times are scaled by 5000, so 0.02 s reaches 100, the full height of the small graph.
            userBDatas[i] = 5000.0f * lastDrawTime;
            userGName = "update";
            userGDatas[i] = 5000.0f * (lastUpdateTime - lastObserverTime);
            userTName = "vu1";
            userTDatas[i] = 5000.0f * lastVU1Time;
            userRName = "murok";
            userRDatas[i] = 0.0f;
            userPName = "actors";
            userPDatas[i] = 0.0f;
            _VMMissLatency = 0;
            lastUpdateTime = 0.0f;
            break;
        case 9:
            userYName = " 0 + State_enter_Count * 10.0";
            userYDatas[i] = 2.0f * float(State_enter_Count);
            userGName = " 5 + State_findProp_Count / 10.0";
            // The added constants keep the curves apart on one graph. A curve is read from its own
            // offset: a _streq_Count of 200 is plotted at 15 + 2 = 17.
            userGDatas[i] = 5.0f + float(State_findProp_Count) / 10.0f;
            userWName = "15 + _streq_Count / 100.0";
            userWDatas[i] = 15.0f + float(_streq_Count) / 100.0f;
            userRName = "25 + _strneq_Count / 100.0";
            userRDatas[i] = 25.0f + float(_strneq_Count) / 100.0f;
            userBName = "35 + eObject_SendCount / 2.0";
            userBDatas[i] = 35.0f + float(eObject_SendCount) / 2.0f;
            userPName = "50 + actors";
            userPDatas[i] = 50.0f;
            // Cleared after plotting, so a sample counts what happened since the previous one.
            // This function clears them in this mode only, so the first sample after switching to
            // it may cover many frames.
            State_enter_Count = State_findProp_Count = _streq_Count = _strneq_Count = eObject_SendCount = 0;
            break;
        case 10:
            userWName = "iterateColliders ";
            userWDatas[i] = float(eIsectAction_iterateColliders);
            userYName = "1 + d iterateColliders*10 ";
            userYDatas[i] = float(1 + 10 * eMurokIA_iterateColliders);
            userRName = "10+d isectMesh";
            userRDatas[i] = float(10 + eMurokIA_isectMesh);
            userGName = "20+d isectCylNode*5";
            userGDatas[i] = float(20 + 5 * eMurokIA_isectCylNode);
            userBName = "30+d isectSphNode/5";
            userBDatas[i] = float(30 + eMurokIA_isectSphNode / 5);
            userPName = "eAABBCoord_swap_callCount";
            userPDatas[i] = float(eAABBCoord_swap_callCount / 60);
            eIsectAction_iterateColliders = eMurokIA_iterateColliders = eMurokIA_isectMesh = 0;
            eMurokIA_isectCylNode = eMurokIA_isectSphNode = 0;
            eAABBCoord_swap_callCount = 0;
            break;
        default: {
            // Paired by index with values below; both lists must keep the same order of letters.
            float* const datas[] = {userYDatas, userRDatas, userGDatas, userBDatas,
                                    userPDatas, userTDatas, userWDatas};
            float* const values[] = {&userYData, &userRData, &userGData, &userBData,
                                     &userPData, &userTData, &userWData};
            for (int c = 0; c < 7; ++c) {
                datas[c][i] = *values[c];
                *values[c] = 0.0f;
            }
            break;
        }
        }
        // The stick traces have their own ring length but share the one sample counter with the
        // curves, so the counter moves on only after both are written.
        const int j = curveSampleCount % kTraceSamples;
        user2dYDatas[j] = ywPadLeftStick;
        user2dRDatas[j] = rwPadLeftStick;
        user2dGDatas[j] = gwPadLeftStick;
        user2dWDatas[j] = wwPadLeftStick;
        ++curveSampleCount;
    }
    // Outside the frozen test, so the frame rate is still measured while the scene stands still.
    ++framesSinceAverage;
    accumulatedTime += dt;
    lowestFPS = std::min(lowestFPS, fps);
    highestFPS = std::max(highestFPS, fps);
    // Averages over a little more than a second: 61 frames in 1.02 s give 59.8. Frames are divided
    // by time, because a mean of the separate rates would favour the short frames.
    if (accumulatedTime - lastAverageTime > 1.0f) {
        averageFPS = float(framesSinceAverage) / (accumulatedTime - lastAverageTime);
        framesSinceAverage = 0;
        lastAverageTime = accumulatedTime;
        ++secondsCounter;
    }
}

void eApplication::drawFPS()
{
    if (curveSampleCount == 0 || eisKeyToggled(100))
        return;
    // A graph from x 39 to 241, 40 units above the bottom of a 640 × 480
    // screen (y grows downwards).
    const float left = 39.0f, right = 241.0f, bottom = 440.0f;
    // The taller graph shows larger values at the same scale of one unit each; whatever lies
    // beyond the frame is drawn on its edge.
    const float height = eisKeyToggled(77) ? 400.0f : 100.0f;
    const float top = bottom - height;
    drawContext->beginOrtho2D(0.0f, 640.0f, 480.0f, 0.0f);
    drawContext->beginAmbient();
    // The primitive codes that glBegin takes here, which differ from the values 3 and 1 of desktop
    // OpenGL.
    constexpr int kLineStrip = 0xB0, kLines = 0xA8;
    glColor3f(1, 1, 1);
    glBegin(kLineStrip);
    glVertex3f(left, top, 0);
    glVertex3f(right, top, 0);
    glVertex3f(right, bottom, 0);
    glVertex3f(left, bottom, 0);
    glVertex3f(left, top, 0);
    glEnd();
    // Stands 50 units above the baseline, where a rate of 50 is plotted.
    glutBitmapTextXY(int(right) + 4, int(bottom - 50.0f), "%s", "50 fps");

    struct Curve {
        const float* data;
        const char* name;
        float r, g, b;
    };
    const Curve curves[] = {{userYDatas, userYName, 1, 1, 0}, {userBDatas, userBName, 0, 0, 1},
                            {userGDatas, userGName, 0, 1, 0}, {userRDatas, userRName, 1, 0, 0},
                            {userPDatas, userPName, 1, 0, 1}, {userWDatas, userWName, 1, 1, 1},
                            {userTDatas, userTName, 0, 1, 1}};
    // Until the ring has filled once, only the slots already written are drawn.
    const int samples = std::min(curveSampleCount, kCurveSamples);
    int line = 0;
    for (const Curve& c : curves) {
        // Slot 0 is a valid start for both although it is seldom the oldest sample: it is written
        // first, and once the ring is full every slot is within the plotted range.
        float lo = c.data[0], hi = c.data[0];
        glColor3f(c.r, c.g, c.b);
        glBegin(kLineStrip);
        for (int k = 0; k < samples; ++k) {
            // Oldest first; one unit per sample, one unit per value.
            const int index = (curveSampleCount - samples + k) % kCurveSamples;
            // With 250 samples taken in a ring of 200, k = 0 would give slot 50, the oldest one
            // left.
            const float v = c.data[index];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            glVertex3f(left + 1.0f + float(k), bottom - std::clamp(v, 0.0f, height), 0);
        }
        glEnd();
        // The minimum and maximum are the values before clamping, so they show peaks that the
        // graph cuts off. The line counter moves only for printed labels, so unnamed curves leave
        // no gap.
        if (eisKeyToggled(69) && c.name)
            glutBitmapTextXY(int(right) + 4, int(top) + 12 * line++, "%s - min: %7.3f, max: %7.3f, err: %e", c.name,
                            double(lo), double(hi), 0.0);
    }

    const ePoint2* traces[] = {user2dYDatas, user2dRDatas, user2dGDatas, user2dWDatas};
    const float colours[4][3] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    const int points = std::min(curveSampleCount, kTraceSamples);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(kLines);
    glVertex3f(250, 240, 0);
    glVertex3f(350, 240, 0);
    glVertex3f(300, 190, 0);
    glVertex3f(300, 290, 0);
    glEnd();
    for (int t = 0; t < 4; ++t) {
        glColor3fv(colours[t]);
        glBegin(kLineStrip);
        for (int k = 0; k < points; ++k) {
            // The same oldest-first order as the curves, on the trace ring. A stick at (1, 0.5)
            // lands at (350, 215): the right end of the cross, and above its middle because screen
            // y grows downwards.
            const ePoint2& p = traces[t][(curveSampleCount - points + k) % kTraceSamples];
            glVertex3f(300.0f + 50.0f * p.x, 240.0f - 50.0f * p.y, 0);
        }
        glEnd();
    }
    drawContext->endOrtho2D();
}

void eApplication::quickLoad()
{
    if (observer)
        observer->quickLoad();
}

void eApplication::quickSave()
{
    if (observer)
        observer->quickSave();
}

eObserver* eApplication::getObserver()
{
    return observer;
}

// Only replaces the pointer; attaching the new observer to the scene and detaching the old one is
// left to the caller.
void eApplication::setObserver(eObserver* o)
{
    observer = o;
}

// Claims nothing, so parseOptions goes on to ask the registered classes. Answering true ends the
// handling of that option.
bool eApplication::parseOption(eString)
{
    return false;
}

void eApplication::parseOptions(int count, char** list)
{
    // Entry 0 is skipped, as it holds the program's name by convention.
    for (int a = 1; a < count; ++a) {
        const eString option(list[a]);
        if (parseOption(option))
            continue;
        bool claimed = false;
        eRefMsg msg("parseOption", new eString2(option));
        msg.sender = this;
        if (eArray<eTypeInfo*>* types = eTypeInfo::_RegisteredTypeInfos) {
            for (int i = 0; i < types->length(); ++i) {
                const eTypeInfo* type = (*types)[i];
                if (!type->handler)
                    continue;
                // Handlers are called without an object. An answer of -1 means the option is not
                // theirs, 0 claims it and ends the search, and any other value claims it but lets
                // further classes see it too.
                const int answer = type->handler(nullptr, &msg);
                if (answer == -1)
                    continue;
                claimed = true;
                if (answer == 0)
                    break;
            }
        }
        if (!claimed)
            std::printf("WARNING: option \"%s\" not recognized by any class.\n", *option);
    }
}

bool eApplication::init()
{
    theLang.load();
    createObserver();
    return true;
}

void eApplication::restart()
{
    theTrash.empty();
    theStaticPool.restart();
    // Makes the next tick run its extra first update before it draws.
    clock = 0.0f;
    scene->restart(scene);
}

void eApplication::postFrame() {}

eString eApplication::getConfigName()
{
    return eString();
}

void eApplication::loadScene(const char* name)
{
    loadSceneFile(*(eFS::getBuildPath() + name));
}

void eApplication::loadSceneFile(const char* path)
{
    displayLoadingScreen();
    eObject* root = eArchive::load(path, eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    // The cast below is valid only for a root that passes this test.
    if (!root || !root->instanceOf(&eScene::_TypeInfo))
        errorf("%s holds no scene.", path);
    scene = static_cast<eScene*>(root);
    // A direct caller keeps its observer, which moves to the new scene. load clears the pointer
    // first, so on that path there is one to attach only if it was set while loading.
    if (observer)
        scene->attachChild(observer, -1);
}

void eApplication::displayLoadingScreen() {}

void eApplication::load(const char* name, bool, unsigned flags, bool relink)
{
    // Detached while the old scene still exists, so the observer does not keep a parent that is
    // about to be given up.
    if (observer && observer->parent)
        observer->parent->detachChild(observer);
    observer = nullptr;
    scene = nullptr;
    std::printf("-----------------------------------------------------------\n");
    std::printf("loading %s\n", name);
    // Must leave scene set, since it is used right afterwards; an override that loads in another
    // way has to keep to this.
    loadScene(name);
    scene->collisionMgr.dump(logStream(), false, "APP/1");
    eProxy::uploadProxies(scene, flags, relink);
    scene->collisionMgr.dump(logStream(), false, "APP/2");
}

// Needs an observer, which is not tested here. The negative near limit takes in what lies behind
// the observer as well, which a parallel projection allows.
void eApplication::defaultOrthoObserver()
{
    observer->setOrtho(-200, 200, -200, 200);
    observer->setRange(-6000, 6000);
}

void eApplication::addPostDrawCallback(ePostDrawCallback* callback)
{
    postDrawCallbacks.add(callback);
}

void eApplication::removePostDrawCallback(ePostDrawCallback* callback)
{
    const int at = postDrawCallbacks.find(callback);
    if (at < 0)
        return;
    // Closing the gap one by one keeps the remaining callbacks in their calling order: removing A
    // from A, B, C leaves B, C, C, and the pop drops the spare last entry.
    for (int i = at + 1; i < postDrawCallbacks.length(); ++i)
        postDrawCallbacks[i - 1] = postDrawCallbacks[i];
    postDrawCallbacks.pop();
    if (postDrawCallbacks.length() == 0)
        postDrawCallbacks.empty();
}
