#pragma once

#include "brenlo-app/Core/PlatformServices.h"

#include <deque>
#include <filesystem>
#include <vector>

namespace brenlo_app {

/// Platform services for tests: choosers answer from a queue and every call
/// is recorded, so no test opens a dialog, a file manager or a mail client.
class FakePlatformServices final : public PlatformServices {
public:
    struct Mail {
        QString subject;
        std::filesystem::path attachment;
    };

    /// The next chooser picks these items.
    void answerNextChooser(std::vector<std::filesystem::path> chosen);
    /// The next chooser is cancelled (as is every chooser with no answer queued).
    void cancelNextChooser();

    std::vector<std::filesystem::path> choose(const ChooserRequest& request) override;
    void reveal(const std::vector<std::filesystem::path>& items) override;
    void open(const std::filesystem::path& file) override;
    MailHandOff composeMail(const QString& subject,
                            const std::filesystem::path& attachment) override;

    /// Every chooser request, in order.
    std::vector<ChooserRequest> chooserRequests;
    /// Every reveal() call's items, in order.
    std::vector<std::vector<std::filesystem::path>> revealed;
    std::vector<std::filesystem::path> opened;
    std::vector<Mail> mails;
    /// What composeMail answers.
    MailHandOff mailAnswer = MailHandOff::opened;

private:
    std::deque<std::vector<std::filesystem::path>> answers_;
};

} // namespace brenlo_app
