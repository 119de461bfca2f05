#include "sdk/minimap.h"

namespace th {
TH_DEFINE_COMPONENT(Minimap)
}  // namespace th
