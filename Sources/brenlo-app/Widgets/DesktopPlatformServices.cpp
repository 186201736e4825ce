/*
 * Carries out file picking, revealing, opening and mailing through Qt and the freedesktop tools.
 * Revealing asks the file manager over the session bus and falls back to openFolders when there is
 * no bus or the call fails. Mailing first checks that the default mailto application is a mail
 * client, then runs xdg-email on a thread of its own and waits a limited time for the answer. The
 * outcome of opening a file or folder is not reported to the caller.
 */
#include "brenlo-app/Widgets/DesktopPlatformServices.h"

#include "DITKit/Support/ProcessRunner.h"
#include "brenlo-app/Core/PathText.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace brenlo_app {
namespace {

void openFolders(const std::vector<std::filesystem::path>& items) {
    for (const auto& folder : foldersToOpen(items)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(pathText(folder)));
    }
}

/// xdg-email's exit status 3 means that it found no tool to hand the mail to.
MailHandOff handOffFor(const DITKit::ProcessResult& result) {
    if (result.succeeded()) {
        return MailHandOff::opened;
    }
    // A process ended by a signal has no exit status to read, so that case is ruled out first.
    // Exit status 3 gives noMailClient; status 4, or a signal, gives refused.
    if (!result.endedBySignal && result.status == 3) {
        return MailHandOff::noMailClient;
    }
    return MailHandOff::refused;
}

/// The desktop entry of a default application, as xdg-mime names it; empty
/// when none is set or the tool is missing.
QString defaultApplication(const QString& scheme) {
    const auto tool = QStandardPaths::findExecutable("xdg-mime");
    if (tool.isEmpty()) {
        return {};
    }
    DITKit::ProcessRequest request;
    request.executable = pathFromText(tool);
    request.arguments = {"query", "default", "x-scheme-handler/" + scheme.toStdString()};
    request.standardOutput = DITKit::ProcessOutput::capture();
    try {
        const auto result = DITKit::runProcess(request);
        return result.succeeded() ? QString::fromStdString(result.standardOutput).trimmed()
                                  : QString();
    } catch (const std::exception&) {
        // A tool that cannot be run counts as no default, which isMailClient turns into false and
        // composeMail into noMailClient.
        return {};
    }
}

/// Whether a desktop entry's "Categories" name it a mail client.
bool isMailClient(const QString& desktopEntry) {
    if (desktopEntry.isEmpty()) {
        return false;
    }
    const auto file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopEntry);
    QFile entry(file);
    if (file.isEmpty() || !entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bool inMainGroup = false;
    while (!entry.atEnd()) {
        const auto line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith('[')) {
            // An entry may hold further groups with keys of their own, so a Categories line counts
            // only while the last group header read was the main one.
            inMainGroup = line == "[Desktop Entry]";
        } else if (inMainGroup && line.startsWith("Categories=")) {
            // mid(11) drops "Categories=", which is 11 characters long.
            // "Categories=Network;Email;" leaves Network, Email and an empty last part. contains()
            // compares whole parts, so a category that merely includes the word does not match.
            // The first such line settles the answer.
            return line.mid(11).split(';').contains("Email");
        }
    }
    return false;
}

} // namespace

DesktopPlatformServices::DesktopPlatformServices(std::chrono::milliseconds mailWait)
    : mailWait_(mailWait) {}

void configureFileDialog(QFileDialog& dialog, const ChooserRequest& request) {
    dialog.setWindowTitle(request.message);
    // ReadOnly is what forbids making folders in the dialog.
    dialog.setOption(QFileDialog::ReadOnly, request.pick != ChooserRequest::Pick::folder);
    switch (request.pick) {
    case ChooserRequest::Pick::folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case ChooserRequest::Pick::file:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case ChooserRequest::Pick::files:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
    if (!request.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    }
}

std::vector<std::filesystem::path> DesktopPlatformServices::choose(const ChooserRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    configureFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    std::vector<std::filesystem::path> chosen;
    for (const auto& file : dialog.selectedFiles()) {
        chosen.push_back(pathFromText(file));
    }
    // Holds the result to at most one path for a folder or file request, whatever the dialog
    // returns.
    if (request.pick != ChooserRequest::Pick::files && chosen.size() > 1) {
        chosen.resize(1);
    }
    return chosen;
}

std::vector<std::filesystem::path> foldersToOpen(const std::vector<std::filesystem::path>& items) {
    std::vector<std::filesystem::path> folders;
    for (const auto& item : items) {
        std::error_code error;
        // The error_code overload does not throw: a path that is missing or cannot be examined
        // counts as a file and gives its parent. With /a a folder, the items /a/1.mov, /a/2.mov
        // and /a give /a once.
        auto folder = std::filesystem::is_directory(item, error) ? item : item.parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

void DesktopPlatformServices::reveal(const std::vector<std::filesystem::path>& items) {
    if (items.empty()) {
        return;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolders(items);
        return;
    }
    QStringList uris;
    for (const auto& item : items) {
        uris << QUrl::fromLocalFile(pathText(item)).toString(QUrl::FullyEncoded);
    }
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                               "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    // Asynchronous, so that a slow file manager never holds the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The lambda holds its own copy of items, because reveal has returned before the reply is
    // handled. The watcher is released with deleteLater, as it is still emitting the signal that
    // runs the lambda.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [items](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             openFolders(items);
                         }
                         finished->deleteLater();
                     });
}

void DesktopPlatformServices::open(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(pathText(file)));
}

MailHandOff DesktopPlatformServices::composeMail(const QString& subject,
                                                 const std::filesystem::path& attachment) {
    // xdg-email hands the message to whatever takes mailto links; a web
    // browser that does drops the attachment, and xdg-email still succeeds.
    const auto tool = QStandardPaths::findExecutable("xdg-email");
    if (tool.isEmpty() || !isMailClient(defaultApplication("mailto"))) {
        return MailHandOff::noMailClient;
    }
    DITKit::ProcessRequest request;
    request.executable = pathFromText(tool);
    request.arguments = {"--utf8", "--subject", subject.toStdString(), "--attach",
                         attachment.string()};

    // xdg-email may run the mail client in the foreground until the user
    // closes it: its answer is awaited only briefly, and a thread of its own
    // reaps it whenever it ends.
    auto answer = std::make_shared<std::promise<MailHandOff>>();
    auto handOff = answer->get_future();
    std::thread([request = std::move(request), answer] {
        try {
            answer->set_value(handOffFor(DITKit::runProcess(request)));
        } catch (...) {
            // An exception that left the thread's function would end the program, so a failure to
            // run the tool becomes an answer instead.
            answer->set_value(MailHandOff::noMailClient);
        }
    }).detach();
    // With a wait of 3000 ms, exit status 3 after 200 ms gives noMailClient, while an answer after
    // 5 s comes too late and opened has been returned. Leaving the future unread does not block
    // here, as one from std::async would.
    if (handOff.wait_for(mailWait_) == std::future_status::timeout) {
        return MailHandOff::opened;
    }
    return handOff.get();
}

} // namespace brenlo_app
