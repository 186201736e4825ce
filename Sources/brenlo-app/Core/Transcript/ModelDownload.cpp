#include "brenlo-app/Core/Transcript/ModelDownload.h"

#include "brenlo-app/Core/PathText.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace brenlo_app::ModelDownload {

QString base() {
    return QSettings("corvessa", "corvessa").value(baseSettingKey, defaultBase).toString();
}

QUrl address(const QString& base, const QString& modelName) {
    QUrl url(base + "/resolve/main/" + fileName(modelName), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") ||
        url.host().isEmpty()) {
        return {};
    }
    return url;
}

QString fileName(const QString& modelName) {
    return "ggml-" + modelName + ".bin";
}

Outcome fetch(const QUrl& address, const std::filesystem::path& destination,
              const std::function<bool()>& isCancelled, std::chrono::milliseconds inactivity) {
    if (!address.isValid()) {
        return {"the model host\u2019s address (the setting " + QString(baseSettingKey) +
                ") is not an http or https address"};
    }
    // Models reach 1.5 GB: the body goes to the disk as it arrives.
    QSaveFile file(pathText(destination));
    if (!file.open(QIODevice::WriteOnly)) {
        return {"cannot write " + pathText(destination) + ": " + file.errorString()};
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // The host answers with a redirect to its content network.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(inactivity.count()));
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    const auto status = [&] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    bool written = true;
    bool cancelled = false;
    qint64 received = 0;
    const auto store = [&] {
        // Only the final answer's body counts, and only a 200's.
        if (status() != 200) {
            reply->abort();
            return;
        }
        const auto bytes = reply->readAll();
        received += bytes.size();
        if (file.write(bytes) != bytes.size()) {
            written = false;
            reply->abort();
        }
    };

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply.get(), [&] {
        if (isCancelled()) {
            cancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, store);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    poll.start(100);
    if (!reply->isFinished()) {
        loop.exec();
    }
    poll.stop();
    if (reply->error() == QNetworkReply::NoError) {
        store();
    }

    // A body cut short still carries status 200. The reply's error tells it,
    // but a connection closed early can also end the reply before its error
    // comes: the announced length tells it then. (Qt drops the length of a
    // body it decompresses.)
    const auto announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const auto problem = [&]() -> std::optional<QString> {
        if (!written) {
            return "cannot write " + pathText(destination) + ": " + file.errorString();
        }
        if (cancelled) {
            return QString("the download was stopped");
        }
        // A redirect still standing was refused (down to http, or too many).
        if (status() >= 300 && status() < 400 && reply->error() != QNetworkReply::NoError) {
            return reply->errorString();
        }
        if (status() != 0 && status() != 200) {
            const auto reason =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            return "the server answered " + QString::number(status()) +
                   (reason.isEmpty() ? QString() : " " + reason);
        }
        if (reply->error() != QNetworkReply::NoError) {
            return reply->errorString();
        }
        if (announced.isValid() && announced.toLongLong() != received) {
            return "the transfer ended after " + QString::number(received) + " of " +
                   QString::number(announced.toLongLong()) + " bytes";
        }
        return std::nullopt;
    }();
    if (problem) {
        file.cancelWriting();
        return {problem};
    }
    if (!file.commit()) {
        return {"cannot write " + pathText(destination) + ": " + file.errorString()};
    }
    return {};
}

} // namespace brenlo_app::ModelDownload
