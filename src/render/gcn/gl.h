// Immediate-mode drawing with names borrowed from the well-known interface:
// vertices collected between glBegin and glEnd are sent to the graphics FIFO
// as one primitive of the console's type (0x98 triangle strip, 0x80 quads,
// 0xA8 lines, 0xB0 line strip ...). Every vertex carries position, the normal
// (0, 0, 0), the current colour and the current texture coordinate.
#pragma once

// Vertices one primitive holds. A longer one is sent in several primitives
// that draw the same (strips, fans, lists, quads, lines, points); any other
// type keeps its first 256 and drops the rest with a warning.
constexpr unsigned kGLMaxVerts = 256;

void glBegin(int primType);
void glEnd();

void glColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void glColor3ubv(const unsigned char* rgb);
void glColor3f(float r, float g, float b);
void glColor3fv(const float* rgb);
void glColor4f(float r, float g, float b, float a);
void glTexCoord2f(float s, float t);
void glVertex3f(float x, float y, float z);
// Said once a process: vertices dropped from a full primitive of a type that
// cannot be cut.
extern bool _GLWarnedDrop;
void glVertex3fv(const float* xyz);

// A float colour channel as the glColor calls store it: 255 v truncated to an
// integer, its low byte (not clamped: 2.0 gives 254). NaN gives 0; values
// beyond the 32-bit range count as its ends.
unsigned char glColorByte(float v);
