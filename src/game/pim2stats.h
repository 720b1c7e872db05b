// Level statistics, a hook of the level load that gathers nothing on this
// console.
#pragma once

class eScene;

void makeStatistics(eScene* scene);
