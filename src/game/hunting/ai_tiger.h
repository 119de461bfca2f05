// On every rival tiger: picks its coat and, on death, asks for a replacement rival tiger.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/renderers.h"

namespace th {

class AiTiger : public Component {
    TH_COMPONENT(AiTiger)
public:
    Handle<SkinnedMeshRenderer> meshRenderer;  // the tiger's body
    std::vector<std::string> materials;        // the coats; one of the first three is worn

    void Death();

    static void Describe(TypeBuilder<AiTiger>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
};

}  // namespace th
