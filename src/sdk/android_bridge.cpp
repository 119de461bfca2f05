/*
 * Emits the method's name alone; the class name is not included.
 */
#include "sdk/android_bridge.h"

#include "engine/engine.h"

namespace th {

void AndroidJavaClass::CallStatic(std::string_view method) { engine_.Emit("bridge", method); }

}  // namespace th
