/*
 * Scripted answers go out over plain TCP or TLS, driven by Qt signals. Both constructors end in
 * listen(), which hands each new connection to serve(); that gathers bytes until the request's
 * headers are complete, records the path and calls respond() to write the answer. Answers are
 * looked up per request, so they can be added or replaced while the server runs.
 */
#include "LoopbackHttpServer.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace brenlo_app {
namespace {

// A code without a case still gives a well-formed status line, such as "HTTP/1.1 500 Status";
// clients go by the number.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

QByteArray readAll(const std::filesystem::path& file) {
    return QByteArray::fromStdString(TestSupport::readFile(file));
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() : server_(new QTcpServer(this)) {
    listen();
}

LoopbackHttpServer::LoopbackHttpServer(const std::filesystem::path& folder)
    : server_(new QSslServer(this)), tls_(true) {
    const auto certificate = folder / "cert.pem";
    const auto key = folder / "key.pem";
    // `-nodes` leaves the key unencrypted, so it loads below without a passphrase. The
    // subjectAltName entry is what clients match when they connect to an IP address.
    TestSupport::runTool("/usr/bin/openssl",
                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                          "-out", certificate.string(), "-days", "2", "-subj", "/CN=127.0.0.1",
                          "-addext", "subjectAltName=IP:127.0.0.1"});
    certificate_ = QSslCertificate(readAll(certificate), QSsl::Pem);
    key_ = QSslKey(readAll(key), QSsl::Rsa, QSsl::Pem);
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate_);
    configuration.setPrivateKey(key_);
    auto* server = static_cast<QSslServer*>(server_);
    server->setSslConfiguration(configuration);
    listen();
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

void LoopbackHttpServer::listen() {
    // A TLS server offers a connection once its handshake is done.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = server_->nextPendingConnection()) {
            serve(socket);
        }
    });
    // No port is passed, so the system picks a free one and base() reads it back.
    if (!server_->listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

void LoopbackHttpServer::answer(const QByteArray& path, Answer answer) {
    answers_[path] = std::move(answer);
}

QString LoopbackHttpServer::base() const {
    return QString(tls_ ? "https" : "http") +
           "://127.0.0.1:" + QString::number(server_->serverPort());
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
    socket->setParent(this);
    // One buffer per connection, kept alive by the lambda, because the headers may arrive over
    // several reads.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
        request->append(socket->readAll());
        if (!request->contains("\r\n\r\n")) {
            return;
        }
        // "GET /path HTTP/1.1"
        const auto line = request->left(request->indexOf("\r\n")).split(' ');
        // "GET /a HTTP/1.1" splits into three parts and gives "/a"; a query string stays in the
        // path. A line without a space gives an empty path.
        const auto path = line.size() > 1 ? line[1] : QByteArray();
        request->clear();
        // Recorded before the lookup, so paths that get a 404 or a stalled answer are listed too.
        requested_ << path;
        respond(socket, path);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LoopbackHttpServer::respond(QTcpSocket* socket, const QByteArray& path) {
    const auto found = answers_.find(path);
    const Answer answer =
        found != answers_.end() ? found->second : Answer{.status = 404, .body = "no such file"};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " " +
                      reasonPhrase(answer.status) + "\r\n";
    // A 204 answer has no body, so it must not announce a length.
    if (answer.status != 204) {
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    }
    for (const auto& [name, value] : answer.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // Returning before the disconnect is what leaves the client waiting for the promised body.
    if (answer.stall) {
        return;
    }
    // With a 10-byte body and `cutAfter` 4, the client is promised 10 bytes, gets 4 and then sees
    // the connection close.
    const auto sent = answer.status == 204 ? QByteArray()
                      : answer.cutAfter    ? answer.body.left(*answer.cutAfter)
                                           : answer.body;
    socket->write(sent);
    // Qt sends the bytes still queued before it closes the socket.
    socket->disconnectFromHost();
}

} // namespace brenlo_app
