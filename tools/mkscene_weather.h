// The weather and the sky of the sample disc, built by mkscene.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// Under `world`: falling snow, forest flakes over a glade of trees north-west
// of `glade`'s origin, and the weather switch (scripts/weatherSwitch.def)
// that fades the snow out and in when told "hide" and "show". Directly under
// `scene`: the sky actor (scripts/sky.def), two layers and a sun that its sky
// manager keeps round the observer.
void weather(eScene* scene, eGroup* world, float gladeX, float gladeY);
// A small field under the weather and the sky as a scene of its own,
// output/levels/weather/weather.ar, outside the level list (gadgetdemo's
// scenario "weather" plays it); false when it is not saved.
bool saveWeatherYard();

} // namespace mkscene
