#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace brenlo_app {

/// While it lives, SIGTERM and SIGINT (the desktop ending the session, Ctrl+C
/// in a terminal) no longer end the process at once: they are handed to the
/// GUI thread as `received`, so that the program can stop its work at the
/// next poll point and wait for it, as when it quits. A second signal ends
/// the process at once, as the signal itself would. One at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    /// Gives both signals back their former handling.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    /// On the GUI thread, once, for the first of the signals.
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier* notifier_;
    struct sigaction formerTerm_ {};
    struct sigaction formerInt_ {};
};

} // namespace brenlo_app
