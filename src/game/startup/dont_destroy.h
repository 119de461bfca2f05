// Keeps its object alive across every later scene load.
#pragma once

#include "engine/object.h"

namespace th {

class DontDestroy : public Component {
    TH_COMPONENT(DontDestroy)
protected:
    void Awake() override;
};

}  // namespace th
