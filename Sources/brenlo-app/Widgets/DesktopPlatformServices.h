#pragma once

#include "brenlo-app/Core/PlatformServices.h"

#include <chrono>

class QFileDialog;

namespace brenlo_app {

/// The desktop's own services: Qt's file dialog, the freedesktop file manager
/// over the session bus (or the folder opened by the desktop), the desktop's
/// default applications and xdg-email.
class DesktopPlatformServices final : public PlatformServices {
public:
    /// `mailWait`: how long composeMail waits for xdg-email to answer; a mail
    /// client that stays in the foreground longer has taken the message.
    explicit DesktopPlatformServices(
        std::chrono::milliseconds mailWait = std::chrono::milliseconds(3000));

    std::vector<std::filesystem::path> choose(const ChooserRequest& request) override;

    /// ShowItems on org.freedesktop.FileManager1; without a session bus, or
    /// when the call fails, the desktop opens the items' folders instead.
    void reveal(const std::vector<std::filesystem::path>& items) override;

    void open(const std::filesystem::path& file) override;

    /// Runs "xdg-email --utf8 --subject <subject> --attach <file>" (no shell)
    /// when the desktop's handler of mailto links (xdg-mime's default) is an
    /// application of the Email category; otherwise there is no mail client.
    MailHandOff composeMail(const QString& subject,
                            const std::filesystem::path& attachment) override;

private:
    std::chrono::milliseconds mailWait_;
};

/// Sets a dialog up for a request: the message as its title, what may be
/// picked, whether folders may be made, the accept button's text.
void configureFileDialog(QFileDialog& dialog, const ChooserRequest& request);

/// The folders that stand for items when no file manager can select them:
/// a folder stands for itself, a file for the folder holding it; each once,
/// in the items' order.
std::vector<std::filesystem::path> foldersToOpen(const std::vector<std::filesystem::path>& items);

} // namespace brenlo_app
