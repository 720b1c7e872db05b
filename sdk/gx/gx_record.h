// The graphics stand-in's recorder, for tests that check what was sent rather
// than what was drawn: a log of every GX call with its arguments, one line
// each ("GXSetCullMode(1)"), and the state those calls left.
#pragma once
#include <string>
#include <vector>

#include "gx/gx_state.h"

// Starts (with an empty log) or stops recording.
void GXHostRecord(bool on);
const std::vector<std::string>& GXHostCallLog();
void GXHostClearCallLog();
// Every setting in force now.
const GXState& GXHostSnapshot();
// Off: primitives are assembled and logged but not drawn.
void GXHostSetRasterize(bool on);
// Triangles set up and pixels written since start.
void GXHostRasterCounts(u64& triangles, u64& pixels);
