#include "render/DrawContext.h"

float eDrawContext_opacity = 1.0f;
