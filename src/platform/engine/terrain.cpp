/*
 * Registers the terrain and hands its size and rendering settings to a field visitor.
 */
#include "platform/engine/terrain.h"

namespace th {

TH_DEFINE_COMPONENT(Terrain)

void Terrain::Fields(FieldVisitor& v) {
    TH_FIELD(v, size);
    TH_FIELD(v, detailObjectDistance);
    TH_FIELD(v, heightmapPixelError);
    TH_FIELD(v, treeBillboardDistance);
}

}  // namespace th
