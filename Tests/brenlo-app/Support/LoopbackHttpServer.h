#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace brenlo_app {

/// A tiny HTTP/1.1 server on 127.0.0.1 for the download's tests: each path
/// gets a scripted answer (404 for any other), one request per connection.
/// It serves from the thread that made it, as that thread's event loop runs.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        int status = 200;
        QByteArray body{};
        /// Extra header lines, such as {"Location", "/other"}.
        QList<std::pair<QByteArray, QByteArray>> headers{};
        /// Closes the connection after this many bytes of the body, while
        /// Content-Length still promises all of it.
        std::optional<qsizetype> cutAfter{};
        /// Sends the headers and then nothing more, keeping the connection.
        bool stall = false;
    };

    /// Plain HTTP.
    LoopbackHttpServer();
    /// HTTPS with a certificate for 127.0.0.1 made in `folder` by openssl;
    /// tests trust it through QSslConfiguration::setDefaultConfiguration.
    explicit LoopbackHttpServer(const std::filesystem::path& folder);
    ~LoopbackHttpServer() override;

    void answer(const QByteArray& path, Answer answer);

    /// "http://127.0.0.1:PORT" (or https).
    QString base() const;
    /// The paths of the requests so far, in order.
    const QList<QByteArray>& requestedPaths() const { return requested_; }
    const QSslCertificate& certificate() const { return certificate_; }

private:
    void listen();
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QByteArray& path);

    QTcpServer* server_;
    bool tls_ = false;
    QSslCertificate certificate_;
    QSslKey key_;
    std::map<QByteArray, Answer> answers_;
    QList<QByteArray> requested_;
};

} // namespace brenlo_app
