/*
 * Turns SIGTERM and SIGINT into a Qt signal through a pipe. The handler, which gets no object to
 * work on, writes the signal's number to a pipe at file scope; the notifier then wakes the event
 * loop, and `readSignal` emits `received`. Pipe and notifier are set up before the handlers that
 * rely on them.
 */
#include "brenlo-app/Core/TerminationSignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brenlo_app {
namespace {

// The handler may only write to a pipe: the GUI thread reads the other end.
int signalPipe[2] = {-1, -1};

extern "C" void handOver(int signal) {
    // The handler may interrupt code that has yet to read `errno` after a failed call.
    const int saved = errno;
    // The next one ends the process, should the program not get to its end.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &fallback, nullptr);
    ::sigaction(SIGINT, &fallback, nullptr);
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    Q_ASSERT(signalPipe[0] < 0);
    // Non-blocking, so that the handler's write cannot hang; close-on-exec, so that programs
    // started later do not inherit the pipe.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qFatal("corvessa: no pipe for the termination signals");
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction handling {};
    handling.sa_handler = handOver;
    sigemptyset(&handling.sa_mask);
    handling.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &handling, &formerTerm_);
    ::sigaction(SIGINT, &handling, &formerInt_);
}

// The handlers go first: a signal arriving after the pipe closed would be written to a dead or
// reused descriptor.
TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &formerTerm_, nullptr);
    ::sigaction(SIGINT, &formerInt_, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readSignal() {
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) == 1) {
        notifier_->setEnabled(false);
        emit received(number);
    }
}

} // namespace brenlo_app
