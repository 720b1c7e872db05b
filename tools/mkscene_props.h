// The lawn, level 4, the props level, built by mkscene.
#pragma once

namespace mkscene {

// Saves the object files the lawn's prop scripts load, under
// build/gcn/objects/props/: the bodies of the crate, the floating log, the
// raft, the spiked log and the firefly (groups an actor is made round), the
// butterfly (an actor with its tracks, butterfly.ea) and the crates' blob
// shadow (a group); and the fish of the
// pond's shoal, build/gcn/pondfish.ar (a scene). Answers false when one was
// not saved.
bool savePropBodies();

// Saves output/levels/lawn/lawn.ar: a walled lawn under one walk map with a
// pond, a ledge and the props (prop scripts in scripts/, object proxies).
// Answers false when the archive was not saved.
bool saveLawn();

} // namespace mkscene
