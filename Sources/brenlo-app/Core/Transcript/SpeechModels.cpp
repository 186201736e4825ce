/*
 * Keeps the model list, the selection and the state of one download at a time. beginDownload hands
 * out a value whose run works without touching this object, so it can go to a background task. Its
 * result must come back through endDownload, even after a failure, because only that clears
 * downloading_ and lets another download begin.
 */
#include "brenlo-app/Core/Transcript/SpeechModels.h"

#include "DITKit/Transcribe/WhisperLocator.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/Transcript/TranscriptTexts.h"

#include <system_error>

namespace brenlo_app {
namespace {

using DITKit::WhisperLocator;

/// Paths as the picker compares them: "models/../models/a.bin" is "models/a.bin".
std::filesystem::path normalised(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    // Purely lexical: symbolic links are not resolved and the file need not exist. A path that
    // cannot be made absolute is compared as given.
    return (error ? path : absolute).lexically_normal();
}

/// The models folder, made when missing.
std::filesystem::path modelsFolder() {
    const auto folder = WhisperLocator::modelsDirectory();
    std::error_code ignored;
    // A failure here surfaces later, when ModelDownload::fetch cannot open its file in the folder.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace

SpeechModels::Downloaded
SpeechModels::Download::run(const Fetch& fetch, const std::function<bool()>& isCancelled) const {
    const auto destination = modelsFolder() / pathFromText(ModelDownload::fileName(name));
    return {name, destination, fetch(address, destination, isCancelled)};
}

SpeechModels::SpeechModels()
    : available_(WhisperLocator().availableModels()), selected_(WhisperLocator().model()) {}

std::optional<std::size_t> SpeechModels::shownIndex() const {
    if (available_.empty()) {
        return std::nullopt;
    }
    if (!selected_) {
        return 0;
    }
    const auto selected = normalised(*selected_);
    for (std::size_t index = 0; index < available_.size(); ++index) {
        if (normalised(available_[index]) == selected) {
            return index;
        }
    }
    return std::nullopt;
}

bool SpeechModels::select(const std::filesystem::path& model) {
    // Compares paths as spelled, unlike shownIndex, so "models/../models/a.bin" after
    // "models/a.bin" counts as a change.
    if (selected_ == model) {
        return false;
    }
    selected_ = model;
    return true;
}

std::optional<SpeechModels::Download> SpeechModels::beginDownload(const QString& name) {
    if (downloading_) {
        return std::nullopt;
    }
    downloading_ = name;
    downloadStatus_.reset();
    // An invalid address still yields a Download: ModelDownload::fetch reports it as the problem
    // that endDownload shows.
    return Download{name, ModelDownload::address(ModelDownload::base(), name)};
}

void SpeechModels::endDownload(const Downloaded& downloaded) {
    available_ = WhisperLocator().availableModels();
    if (downloaded.outcome.saved()) {
        selected_ = downloaded.model;
    } else {
        downloadStatus_ = StatusLine{
            TranscriptText::downloadFailed(downloaded.name, *downloaded.outcome.problem), false};
    }
    downloading_.reset();
}

void SpeechModels::revealFolder(PlatformServices& platform) {
    platform.reveal({modelsFolder()});
}

} // namespace brenlo_app
