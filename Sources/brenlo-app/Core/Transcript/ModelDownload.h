#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

// Speech models come from a public model host. Its repository's address is
// a setting, so a mirror (or a test's own server) can stand in for it.
namespace brenlo_app::ModelDownload {

/// The settings key (organisation and application "corvessa") of the model
/// host's address, and the address used while the key is unset.
inline constexpr const char* baseSettingKey = "transcript.modelDownloadBase";
inline constexpr const char* defaultBase = "https://huggingface.co/ggerganov/whisper.cpp";

/// How long a transfer may go without a byte before it is given up.
inline constexpr std::chrono::milliseconds inactivityTimeout = std::chrono::seconds(60);

/// The model host's address from the user's settings.
QString base();

/// The base, "/resolve/main/ggml-", the model name and ".bin"; an invalid
/// URL unless that is an http or https address.
QUrl address(const QString& base, const QString& modelName);

/// "ggml-", the model name and ".bin": the name a downloaded model is kept under.
QString fileName(const QString& modelName);

/// How a fetch ended.
struct Outcome {
    /// Why the model was not saved, in words for the user ("the server
    /// answered 404 Not Found"); absent when it was.
    std::optional<QString> problem;

    bool saved() const { return !problem; }
};

/// One GET of `address`, redirects followed (never from https to http),
/// blocking on an event loop of the calling thread. The body streams into a
/// scratch file beside `destination` and replaces it only when the transfer
/// ended without error with status 200; otherwise the scratch file goes and
/// whatever was at `destination` stays. `isCancelled` is asked every 100 ms.
Outcome fetch(const QUrl& address, const std::filesystem::path& destination,
              const std::function<bool()>& isCancelled,
              std::chrono::milliseconds inactivity = inactivityTimeout);

} // namespace brenlo_app::ModelDownload
