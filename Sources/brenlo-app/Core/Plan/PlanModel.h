#pragma once

#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/Plan/PlanInputs.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <optional>

namespace brenlo_app {

/// The Plan mode's state behind its screen: the sixteen inputs, kept in the
/// user's settings (organisation and application "corvessa") under the keys
/// "plan.codec" … "plan.manualCards", and the status line of the last report
/// attempt. A setting that is missing or cannot be read gives the input's
/// first-launch value; nothing is written until the user changes an input,
/// and then that input alone, at once; where the settings cannot be written,
/// the status line says so once. Everything runs on the GUI thread: the
/// report is built and written in the button's action.
class PlanModel : public QObject {
    Q_OBJECT

public:
    explicit PlanModel(AppContext context, QObject* parent = nullptr);

    const PlanInputs& inputs() const { return inputs_; }

    void setCodecID(const QString& id);
    void setResolutionID(const QString& id);
    void setFps(double framesPerSecond);
    void setCustomMbps(double mbps);
    void setHoursPerDay(double hours);
    void setCameras(std::int64_t count);
    void setDays(std::int64_t count);
    void setCopies(std::int64_t count);
    void setAudioChannels(std::int64_t count);
    void setMargin(double percent);
    /// Also moves the capacity to one the new family offers
    /// (capacityAfterFamilyChange).
    void setCardFamilyID(const QString& id);
    void setCardGB(std::int64_t gigabytes);
    void setCustomCardGB(std::int64_t gigabytes);
    void setHoldDays(std::int64_t days);
    void setProduction(const QString& title);
    void setManualCards(std::int64_t count);

    /// The "Set count manually" toggle: on while `manualCards` is 1 or more.
    bool isManualCountOn() const { return inputs_.manualCount().has_value(); }
    /// On takes the calculated total as the manual count (nothing happens
    /// without a card plan); off clears it.
    void setManualCountOn(bool on);

    /// The outcome of the last report attempt that got as far as writing, or
    /// that the inputs could not be saved.
    const std::optional<QString>& reportStatus() const { return reportStatus_; }

    /// Asks for a folder, writes the report's PDF and CSV into it and shows
    /// the PDF in the file manager. Without an estimate, or when the chooser
    /// is cancelled, nothing happens at all.
    void saveReport();

    /// Writes the report's PDF into a fresh scratch folder (kept) and hands
    /// it to the mail client. Without an estimate nothing happens at all.
    void emailReport();

signals:
    /// Any input changed; every figure may have changed with it.
    void inputsChanged();
    void reportStatusChanged();

private:
    template <typename T>
    void change(T PlanInputs::*input, T value);
    /// Writes one input's setting.
    template <typename T>
    void store(T PlanInputs::*input);
    void setReportStatus(const QString& status);

    AppContext context_;
    QSettings settings_;
    PlanInputs inputs_;
    std::optional<QString> reportStatus_;
    /// The status line has said that the inputs cannot be saved.
    bool toldUnsaved_ = false;
};

} // namespace brenlo_app
