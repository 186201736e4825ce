// The widget tests: the application object itself, on the offscreen platform.
#include "DesktopTestEnvironment.h"
#include "brenlo-app/Widgets/BrenloApp.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    brenlo_app::DesktopTestEnvironment environment;
    brenlo_app::BrenloApp application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
