// Placeholders of the application's menu and level-loading operations,
// linked only until pim2mainMenus.cpp and pim2mainLoad.cpp define them (their
// definitions take precedence); this file goes once both are in.
#include "game/pim2main.h"

#include "render/Bitmap.h"

#define PIM2_PENDING __attribute__((weak))

PIM2_PENDING void ePim2Gamelet::setupMenu() {}
PIM2_PENDING void ePim2Gamelet::setupConfigMenu() {}
PIM2_PENDING void ePim2Gamelet::setupPS2AndXboxConfig() {}
PIM2_PENDING void ePim2Gamelet::setupLoadSaveMenu() {}
PIM2_PENDING void ePim2Gamelet::processMenu()
{
    _menuRequest = 0;
}

PIM2_PENDING void ePim2Gamelet::loadLevel(int n)
{
    _loadedLevel = n;
}
PIM2_PENDING void ePim2Gamelet::freeLevel()
{
    _loadedLevel = -1;
}
PIM2_PENDING void ePim2Gamelet::loadScene(const char* name)
{
    eGameApplication::loadScene(name);
}
PIM2_PENDING eString ePim2Gamelet::getLevelName()
{
    return eString();
}
PIM2_PENDING eRef<eBitmap> ePim2Gamelet::loadImage(eString)
{
    return eRef<eBitmap>();
}
PIM2_PENDING void ePim2Gamelet::beginLoadingScreen(eBitmap*) {}
PIM2_PENDING void ePim2Gamelet::tickLoadingScreen(float, bool, float) {}
PIM2_PENDING void ePim2Gamelet::removeLoadingBitmapsPS2() {}
PIM2_PENDING void ePim2Gamelet::endLoadingScreen() {}
PIM2_PENDING void ePim2Gamelet::notifyFileOpen(const char*) {}
PIM2_PENDING void ePim2Gamelet::notifyFileOpen() {}
PIM2_PENDING void ePim2Gamelet::notifyStreamProgress(int, int) {}
