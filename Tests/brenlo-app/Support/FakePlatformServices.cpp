/*
 * Stands in for the desktop: choosers take their answers from a queue, first in, first out, and
 * each call is added to a public list for the test to read. Answers must be queued before the code
 * that opens the chooser runs.
 */
#include "FakePlatformServices.h"

namespace brenlo_app {

void FakePlatformServices::answerNextChooser(std::vector<std::filesystem::path> chosen) {
    answers_.push_back(std::move(chosen));
}

void FakePlatformServices::cancelNextChooser() {
    // An empty selection is what stands for a cancelled chooser.
    answers_.emplace_back();
}

std::vector<std::filesystem::path> FakePlatformServices::choose(const ChooserRequest& request) {
    // Recorded first, so unanswered choosers are listed too.
    chooserRequests.push_back(request);
    if (answers_.empty()) {
        return {};
    }
    auto chosen = std::move(answers_.front());
    answers_.pop_front();
    return chosen;
}

void FakePlatformServices::reveal(const std::vector<std::filesystem::path>& items) {
    revealed.push_back(items);
}

void FakePlatformServices::open(const std::filesystem::path& file) {
    opened.push_back(file);
}

MailHandOff FakePlatformServices::composeMail(const QString& subject,
                                              const std::filesystem::path& attachment) {
    mails.push_back({subject, attachment});
    return mailAnswer;
}

} // namespace brenlo_app
