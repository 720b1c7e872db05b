#include "ui/TorpedoMode.h"

#include "render/gcn/gl.h"

void drawSprite2D(float x, float y, float w, float h, float s0, float t0, float s1, float t1)
{
    glBegin(0x98);
    glTexCoord2f(s0, t0);
    glVertex3f(x, y, 0.0f);
    glTexCoord2f(s1, t0);
    glVertex3f(x + w, y, 0.0f);
    glTexCoord2f(s0, t1);
    glVertex3f(x, y + h, 0.0f);
    glTexCoord2f(s1, t1);
    glVertex3f(x + w, y + h, 0.0f);
    glEnd();
}
