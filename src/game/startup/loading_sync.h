// The loading overlay: the first time its object becomes active it loads a named scene in the
// background and fills an image with the load's progress; the new scene takes over as soon as the
// load completes. Showing the overlay's object is what starts the scene change.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

class LoadingSync : public Component {
    TH_COMPONENT(LoadingSync)
public:
    // Designer settings
    std::string sceneName;      // the scene to load
    Handle<Image> fillerAsync;  // filled to the load's progress, 0 to 1

    Routine LoadYourAsyncScene();

    static void Describe(TypeBuilder<LoadingSync>& t);
    void Fields(FieldVisitor& v) override;

protected:
    // Start: once, the first time the object is active, after every object of the scene exists.
    void Start() override;
};

}  // namespace th
