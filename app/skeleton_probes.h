// What the test driver tells about skeletons: the `animations` and `skeleton` fields of `find`.
#pragma once

#include "platform/engine.h"
#include "platform/json.h"

namespace app {

// Adds `animations` {track: name} and `skeleton` {data, layer, order, tracks [{track, animation, loop, time}]}
// to a `find` answer when the object has a skeleton (tracks without an animation are left out).
void AddSkeletonFields(const lumo::GameObject& object, lumo::Json& answer);

}  // namespace app
