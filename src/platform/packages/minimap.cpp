#include "platform/packages/minimap.h"

namespace th {
TH_DEFINE_COMPONENT(Minimap)
}  // namespace th
