#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace brenlo_app {

/// One question to the modal chooser.
struct ChooserRequest {
    enum class Pick {
        /// One folder; new folders may be made in the chooser.
        folder,
        /// One file, of any type.
        file,
        /// Several files, of any type.
        files,
    };

    Pick pick = Pick::folder;
    /// The line that tells the user what to choose (the chooser's title).
    QString message;
    /// The accept button's text; empty keeps the platform's own.
    QString prompt;

    friend bool operator==(const ChooserRequest&, const ChooserRequest&) = default;
};

/// How handing a file to the mail client went.
enum class MailHandOff {
    /// A new message with the file attached is open in the mail client.
    opened,
    /// There is no mail client to hand the file to.
    noMailClient,
    /// The mail client was found but did not take the attachment.
    refused,
};

/// The desktop's services that the modes use: the choosers, the file manager,
/// opening files and the mail client. The application uses the desktop's own
/// (DesktopPlatformServices); tests use a fake, so no test opens a dialog.
/// Every call is made on the GUI thread.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    /// Runs the chooser modally. The chosen items in the chooser's order;
    /// empty when the user cancelled (then the caller changes nothing).
    virtual std::vector<std::filesystem::path> choose(const ChooserRequest& request) = 0;

    /// Shows the items in the file manager, selected. Gives no result.
    virtual void reveal(const std::vector<std::filesystem::path>& items) = 0;

    /// Opens a file with its default application. Gives no result.
    virtual void open(const std::filesystem::path& file) = 0;

    /// Opens a new message in the mail client with the subject set and the
    /// file attached; no recipients, no body.
    virtual MailHandOff composeMail(const QString& subject,
                                    const std::filesystem::path& attachment) = 0;

    /// The common choosers, each a ChooserRequest of its own kind.
    std::optional<std::filesystem::path> chooseFolder(const QString& message);
    std::optional<std::filesystem::path> chooseFile(const QString& message);
    std::vector<std::filesystem::path> chooseFiles(const QString& message);
    /// The folder chooser whose accept button reads "Select".
    std::optional<std::filesystem::path> selectFolder(const QString& message);

protected:
    PlatformServices() = default;
    PlatformServices(const PlatformServices&) = default;
    PlatformServices& operator=(const PlatformServices&) = default;
};

} // namespace brenlo_app
