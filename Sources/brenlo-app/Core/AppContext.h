#pragma once

#include "brenlo-app/Core/BackgroundTasks.h"
#include "brenlo-app/Core/PlatformServices.h"

namespace brenlo_app {

/// What the window hands every screen and view model: the desktop's services
/// and the registry of background work. Both outlive every screen.
struct AppContext {
    PlatformServices& platform;
    BackgroundTasks& tasks;
};

} // namespace brenlo_app
