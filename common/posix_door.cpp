/*
 * Hands out one function-local PosixDoor as the process's OsDoor.
 */
#include "common/posix_door.h"

OsDoor& SystemDoor() {
  static PosixDoor door;
  return door;
}
