#pragma once

#include "brenlo-app/Core/PlatformServices.h"
#include "brenlo-app/Core/StatusLine.h"
#include "brenlo-app/Core/Transcript/ModelDownload.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace brenlo_app {

/// The speech models the Transcript setup offers: the models folder's, the
/// one the engine is handed, and the download of another into that folder,
/// one at a time. The view model runs the download in the background; this
/// keeps what the picker and the download line show.
class SpeechModels {
public:
    /// Fetches a file into place (ModelDownload::fetch, or a fake in tests).
    using Fetch = std::function<ModelDownload::Outcome(const QUrl&, const std::filesystem::path&,
                                                       const std::function<bool()>& isCancelled)>;

    /// How a download ended: the model's path and the fetch's outcome.
    struct Downloaded {
        QString name;
        std::filesystem::path model;
        ModelDownload::Outcome outcome;
    };

    /// One download on its way, as its background task holds it.
    struct Download {
        QString name;
        QUrl address;

        /// Fetches the model into the models folder (made first when
        /// missing), on the calling thread.
        Downloaded run(const Fetch& fetch, const std::function<bool()>& isCancelled) const;
    };

    /// The models folder's models and the engine's own choice, as found now.
    SpeechModels();

    /// The models folder's models, largest first.
    const std::vector<std::filesystem::path>& available() const { return available_; }
    /// The model the engine is handed; absent lets the engine find one.
    const std::optional<std::filesystem::path>& selected() const { return selected_; }
    /// The entry of `available` the model picker shows: the selected
    /// model's (paths compared absolute and normalised), the first while
    /// none is selected, absent for a model outside the list.
    std::optional<std::size_t> shownIndex() const;
    /// The name of the model being downloaded.
    const std::optional<QString>& downloading() const { return downloading_; }
    /// Why the last download saved no model; absent while one runs and
    /// after one that saved its model.
    const std::optional<StatusLine>& downloadStatus() const { return downloadStatus_; }

    /// False when `model` is the selected one already.
    bool select(const std::filesystem::path& model);

    /// The download of "ggml-<name>.bin" from the model host in the user's
    /// settings; absent while another one runs.
    std::optional<Download> beginDownload(const QString& name);
    /// Lists the folder again and selects the downloaded model, or says why
    /// it was not saved.
    void endDownload(const Downloaded& downloaded);

    /// Shows the models folder in the file manager, made first when missing.
    static void revealFolder(PlatformServices& platform);

private:
    std::vector<std::filesystem::path> available_;
    std::optional<std::filesystem::path> selected_;
    std::optional<QString> downloading_;
    std::optional<StatusLine> downloadStatus_;
};

} // namespace brenlo_app
