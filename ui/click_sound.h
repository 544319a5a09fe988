#pragma once
// IClickSound: the soft click a button gives when it is tapped. The game registers one in the world's
// services (the audio manager's click, silent while the sound switch is off); without one, buttons make
// no sound. Main thread only.

#include "engine/world.h"

namespace Ui {

class IClickSound {
public:
    virtual ~IClickSound() = default;
    virtual void Click() = 0;

    // The current world's click, or null.
    static IClickSound* Current() {
        Engine::World* world = Engine::World::TryCurrent();
        return world ? world->Services().Find<IClickSound>() : nullptr;
    }
};

}  // namespace Ui
