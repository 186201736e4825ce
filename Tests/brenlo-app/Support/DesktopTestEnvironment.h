#pragma once

#include "TestSupport/TestSupport.h"

namespace brenlo_app {

/// Gives a test process a desktop of its own before Qt starts: settings,
/// data and runtime folders in a fresh temporary folder (removed at exit),
/// the offscreen platform, and no session bus unless a test starts one.
class DesktopTestEnvironment {
public:
    DesktopTestEnvironment();

private:
    TestSupport::TemporaryFolder home_;
};

} // namespace brenlo_app
