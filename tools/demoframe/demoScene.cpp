#include "demoScene.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "dvd/dvd.h"
#include "gx/gx.h"
#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "scene/Scene.h"

DemoFrame drawDemoScene(const std::string& disc)
{
    DVDHostSetRoot(disc);
    eObject* root = eArchive::load("levels/demo/demo.ar", eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    if (!root || !root->instanceOf(&eScene::_TypeInfo))
        errorf("levels/demo/demo.ar holds no scene.");
    eRef<eScene> scene(static_cast<eScene*>(root));

    // Above and behind the terrain's near edge, looking down at the crate
    // and the wall.
    eRef<eObserver> observer(new eObserver("Observer", ePoint3(0, -560, 230), 22, 0));
    // Billboards face the application's observer when the scene updates.
    eApplication app;
    app.setObserver(observer);
    scene->update(1.0f, 0.0f);
    eRef<eDrawContext> dc(new eDrawContext);
    GXHostRecord(true);
    scene->draw(dc, observer);

    return captureDemoFrame();
}
