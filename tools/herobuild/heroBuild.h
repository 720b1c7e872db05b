// The hero's body from text: a skeleton of named bones, a body of boxes and
// tapered limbs skinned to one or two bones, flat sheets of their own, and
// tracks of keys. read()
// parses the three files of a folder (skeleton.txt, body.txt, tracks.txt),
// stopping the program on the first bad line with the file and line named;
// build() makes the actor the hero script's "misc.mesh" names: its tracks,
// the root motion of each track on the actor's own placement controller
// (one entry per track), a transform per bone driven by a controller with
// one entry per track (a spinning bone is a pivot playing its own turn),
// one skinned mesh over the bones, a mesh of each sheet and each particle
// emitter on its bone; when a track
// has sound keys, a sound emitter "sounds" at the actor's origin holding
// them, one controller per track.
#pragma once

#include "core/Point.h"
#include "render/GeoArray.h"

#include <string>
#include <vector>

class Actor;

namespace herobuild {

struct Bone {
    std::string name;
    int parent = -1;        // index of an earlier bone; -1 for the root
    ePoint3 offset;         // head relative to the parent's head, bind pose
    ePoint3 head;           // head in the actor's space, bind pose
    int spinAxis = -1;      // a pivot turning about its x, y or z axis; -1 none
};

// A box centred on `at` (relative to its bone's head) with full sizes
// `size`, or a limb from one bone's head to another's, half widths r0 at
// the start and r1 at the end.
struct Piece {
    bool limb = false;
    int bone = -1, to = -1;
    ePoint3 at, size;
    float r0 = 0.0f, r1 = 0.0f;
    eRGBAColor colour{255, 255, 255, 255};
};

// A flat rectangle in its bone's x-y plane, centred on `at` (relative to the
// bone's head), sizes sx by sy: a mesh named `name` of its own, so that it
// can be found and faded apart from the body.
struct Sheet {
    std::string name;
    int bone = -1;
    ePoint3 at;
    float sx = 0.0f, sy = 0.0f;
    eRGBAColor colour{255, 255, 255, 255};
};

// A particle effect of the sample disc (tools/fxbuild) by its name ("wake",
// "spray"), a node named `name` under a placement of its own on its bone at
// `at` (relative to the bone's head).
struct Emitter {
    std::string name;
    int bone = -1;
    ePoint3 at;
    std::string effect;
};

struct Key {
    float frame = 0.0f;
    ePoint3 value;          // a move: displacement since the track began
    int axis = 0;           // a turn: 0 x, 1 y, 2 z ...
    float degrees = 0.0f;   // ... by this angle
};

// A sound the track plays as it crosses the frame.
struct SoundKey {
    float frame = 0.0f;
    std::string sample;
    float volume = 1.0f;
};

struct Track {
    std::string name;
    float from = 0.0f, to = 0.0f;
    std::vector<Key> moves;
    std::vector<SoundKey> sounds;
    std::vector<std::vector<Key>> turns; // per bone
};

struct Hero {
    std::vector<Bone> bones;
    std::vector<Piece> pieces;
    std::vector<Sheet> sheets;
    std::vector<Emitter> emitters;
    std::vector<Track> tracks;
    // The skin's no-collision bits (body.txt "noCollision"): 0, met by every
    // query, unless the body says otherwise.
    unsigned short skinNoCollision = 0;
};

// Reads folder/skeleton.txt, folder/body.txt and folder/tracks.txt.
Hero read(const std::string& folder);
// One file's text; name is what errors call it.
void readSkeleton(Hero& hero, const std::string& name, const std::string& text);
void readBody(Hero& hero, const std::string& name, const std::string& text);
void readTracks(Hero& hero, const std::string& name, const std::string& text);

// The actor named `name`, playing nothing yet; with `sounds` false, without
// the emitter of its sound keys.
Actor* build(const Hero& hero, const char* name, bool sounds = true);

} // namespace herobuild
