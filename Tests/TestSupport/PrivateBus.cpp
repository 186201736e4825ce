/*
 * Starts a dbus-daemon on a Unix socket in the given folder and publishes its address once the
 * socket exists. The configuration has to be written before the launch, because the daemon reads
 * it on starting. If the launch throws or the socket does not appear, the address stays empty.
 */
#include "TestSupport/PrivateBus.h"

#include "TestSupport/TestSupport.h"

#include <chrono>
#include <thread>

namespace TestSupport {

PrivateBus::PrivateBus(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto socket = folder / "bus";
    const auto config = folder / "bus.conf";
    writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                      "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:path=" +
                          socket.string() +
                          "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                          "send_destination=\"*\"/><allow receive_sender=\"*\"/><allow "
                          "own=\"*\"/></policy></busconfig>\n");
    DITKit::ProcessRequest request;
    request.executable = "/usr/bin/dbus-daemon";
    // Without forking, the daemon stays the very process that `daemon_` holds, so ending that
    // child ends the bus.
    request.arguments = {"--config-file=" + config.string(), "--nofork", "--nopidfile"};
    try {
        daemon_ = std::make_unique<DITKit::ChildProcess>(request);
    } catch (const std::exception&) {
        return;
    }
    // The daemon listens once its socket is there.
    for (int waited = 0; waited < 1000 && !std::filesystem::exists(socket); ++waited) {
        // Up to 1000 waits of 10 milliseconds give the daemon about ten seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop also ends when time runs out, so the socket is checked once more before the address
    // is set.
    if (std::filesystem::exists(socket)) {
        address_ = "unix:path=" + socket.string();
    }
}

} // namespace TestSupport
