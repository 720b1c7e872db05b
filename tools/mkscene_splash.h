// The water splash model of the sample disc (mkscene).
#pragma once

namespace mkscene {

// Saves build/gcn/water_splash.ar: the model a water splash shows at the
// splash point for a moment.
bool waterSplashModel();

} // namespace mkscene
