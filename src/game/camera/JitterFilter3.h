// eJitterFilter3: a sample buffer the follow controller clears whenever it
// restarts or resets. Nothing reads its samples; only the count is kept.
#pragma once

class eJitterFilter3 {
public:
    struct Sample {
        float v[7];
    };

    Sample samples[5];
    int sampleCount = 0;

    void restart();
};
