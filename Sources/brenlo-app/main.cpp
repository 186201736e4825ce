/*
 * Hands the command line to the application object and exits with what its `run` returns.
 */
#include "brenlo-app/Widgets/BrenloApp.h"

int main(int argc, char** argv) {
    brenlo_app::BrenloApp application(argc, argv);
    return application.run();
}
