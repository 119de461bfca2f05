// A row of dots that light up one after another, every half second, and start over.
#pragma once

#include <vector>

#include "engine/object.h"

namespace th {

class LoadingImage : public Component {
    TH_COMPONENT(LoadingImage)
public:
    // Designer settings
    std::vector<Handle<GameObject>> Dots;  // in display order

    static constexpr double kStepSeconds = 0.5;  // scaled seconds between two dots

    Routine StartDots();

    static void Describe(TypeBuilder<LoadingImage>& t);
    void Fields(FieldVisitor& v) override { TH_FIELD(v, Dots); }

protected:
    // Start: once, the first time the object is active. Hides every dot, then runs StartDots.
    void Start() override;

private:
    void HideAllDots();
};

}  // namespace th
