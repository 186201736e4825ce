// The view-model tests: Qt's core event loop, no display.
#include "DesktopTestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    brenlo_app::DesktopTestEnvironment environment;
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
