#include "common/os_door.h"

namespace {

// The door every platform call goes through. The one piece of process-wide
// state of the platform layer: a test puts a wrapper here, a program never
// changes it.
OsDoor* g_door = nullptr;

}  // namespace

OsDoor& Door() { return g_door != nullptr ? *g_door : SystemDoor(); }

OsDoor* UseDoor(OsDoor* door) {
  OsDoor* previous = g_door != nullptr ? g_door : &SystemDoor();
  g_door = door;
  return previous;
}
