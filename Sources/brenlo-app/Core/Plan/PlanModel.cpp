/*
 * Keeps the storage planner's inputs in step with the settings and turns them into a saved or
 * mailed report. One table pairs each input with its settings key; the constructor reads all
 * inputs through it and every setter writes back through it. A setter that really changes a value
 * updates the input, stores it, then emits inputsChanged, in that order. Report actions rebuild
 * the report from the current inputs and tell their outcome through a single status line, which a
 * failed settings write also uses.
 */
#include "brenlo-app/Core/Plan/PlanModel.h"

#include "DITKit/Reports/ReportRenderer.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/Scratch.h"
#include "brenlo-app/Core/PathText.h"

#include <QFileInfo>
#include <QVariant>

#include <array>
#include <cmath>
#include <exception>
#include <sys/stat.h>
#include <variant>

namespace brenlo_app {
namespace {

using InputMember =
    std::variant<std::string PlanInputs::*, double PlanInputs::*, std::int64_t PlanInputs::*>;

/// Where each input lives in the settings.
struct StoredInput {
    const char* key;
    InputMember member;
};

// Used for both reading and writing, so a row added here covers both directions. Renaming a key
// leaves the value stored under the old one unread, and the input then starts at its first-launch
// value.
const std::array<StoredInput, 16> storedInputs{{
    {"plan.codec", &PlanInputs::codecID},
    {"plan.res", &PlanInputs::resolutionID},
    {"plan.fps", &PlanInputs::fps},
    {"plan.bitrate", &PlanInputs::customMbps},
    {"plan.hours", &PlanInputs::hoursPerDay},
    {"plan.cameras", &PlanInputs::cameras},
    {"plan.days", &PlanInputs::days},
    {"plan.copies", &PlanInputs::copies},
    {"plan.audio", &PlanInputs::audioChannels},
    {"plan.margin", &PlanInputs::margin},
    {"plan.cardFamily", &PlanInputs::cardFamilyID},
    {"plan.cardGB", &PlanInputs::cardGB},
    {"plan.customCardGB", &PlanInputs::customCardGB},
    {"plan.holdDays", &PlanInputs::holdDays},
    {"plan.production", &PlanInputs::production},
    {"plan.manualCards", &PlanInputs::manualCards},
}};

// Finds the key by comparing member pointers. For &PlanInputs::fps the first two rows hold string
// members, so get_if gives null and they are skipped; the third holds the same double member and
// yields "plan.fps". An input without a row gives nullptr.
template <typename T>
const char* keyOf(T PlanInputs::*input) {
    for (const auto& stored : storedInputs) {
        const auto* member = std::get_if<T PlanInputs::*>(&stored.member);
        if (member != nullptr && *member == input) {
            return stored.key;
        }
    }
    return nullptr;
}

// A setting that cannot be read leaves the first-launch value in place: a
// text that is not one string, a number that does not parse or is not finite.
void readSetting(const QVariant& value, std::string& input) {
    if (value.typeId() == QMetaType::QString) {
        input = value.toString().toStdString();
    }
}

// Settings files hold numbers as text, so the value is parsed here. A missing key gives an invalid
// QVariant, which fails the conversion and keeps the default; the finite check is separate because
// "nan" and "inf" can parse successfully.
void readSetting(const QVariant& value, double& input) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && std::isfinite(number)) {
        input = number;
    }
}

void readSetting(const QVariant& value, std::int64_t& input) {
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok) {
        input = number;
    }
}

// Starts from the first-launch values and overwrites only what can be read, so one bad entry does
// not disturb the other inputs.
PlanInputs readInputs(const QSettings& settings) {
    PlanInputs inputs;
    for (const auto& stored : storedInputs) {
        const auto value = settings.value(stored.key);
        // The visit hands over a typed member pointer, and that type selects the readSetting
        // overload.
        std::visit([&](auto member) { readSetting(value, inputs.*member); }, stored.member);
    }
    return inputs;
}

QVariant settingValue(const std::string& input) {
    return QString::fromStdString(input);
}

QVariant settingValue(double input) {
    return input;
}

QVariant settingValue(std::int64_t input) {
    // On 64-bit Linux std::int64_t is long, which QVariant has no constructor for; the cast picks
    // the qlonglong one.
    return static_cast<qlonglong>(input);
}

// The status lines of the report actions.
namespace Status {
// The first three texts end in a space because a folder name or an error text is appended; the
// others are shown whole.
constexpr const char* saved = "Saved to ";
constexpr const char* saveFailed = "Save failed: ";
constexpr const char* emailFailed = "Email failed: ";
constexpr const char* noMailClient = "No email account configured in the mail client.";
constexpr const char* refused =
    "The mail client can't take the attachment — use Save and attach manually.";
constexpr const char* opened = "Opened in the mail client — add recipients and send.";
} // namespace Status

} // namespace

// The inputs are read from settings_, so the class must declare settings_ before inputs_: members
// are initialised in declaration order.
PlanModel::PlanModel(AppContext context, QObject* parent)
    : QObject(parent), context_(context), settings_("corvessa", "corvessa"),
      inputs_(readInputs(settings_)) {}

// Writes the value currently held in inputs_, so the input must be assigned before this is called.
template <typename T>
void PlanModel::store(T PlanInputs::*input) {
    settings_.setValue(keyOf(input), settingValue(inputs_.*input));
    // Writes out at once, so that the status checked next reflects this change.
    settings_.sync();
    // Once: every later change would fail the same way.
    if (settings_.status() != QSettings::NoError && !toldUnsaved_) {
        toldUnsaved_ = true;
        setReportStatus("The Plan inputs cannot be saved: " +
                        QFileInfo(settings_.fileName()).absolutePath() + " cannot be written.");
    }
}

// An unchanged value returns early: nothing is written and no signal goes out, which also ends the
// loop when a field redrawn on inputsChanged sets its value again.
template <typename T>
void PlanModel::change(T PlanInputs::*input, T value) {
    if (inputs_.*input == value) {
        return;
    }
    inputs_.*input = std::move(value);
    store(input);
    emit inputsChanged();
}

void PlanModel::setCodecID(const QString& id) {
    change(&PlanInputs::codecID, id.toStdString());
}

void PlanModel::setResolutionID(const QString& id) {
    change(&PlanInputs::resolutionID, id.toStdString());
}

void PlanModel::setFps(double framesPerSecond) {
    change(&PlanInputs::fps, framesPerSecond);
}

void PlanModel::setCustomMbps(double mbps) {
    change(&PlanInputs::customMbps, mbps);
}

void PlanModel::setHoursPerDay(double hours) {
    change(&PlanInputs::hoursPerDay, hours);
}

void PlanModel::setCameras(std::int64_t count) {
    change(&PlanInputs::cameras, count);
}

void PlanModel::setDays(std::int64_t count) {
    change(&PlanInputs::days, count);
}

void PlanModel::setCopies(std::int64_t count) {
    change(&PlanInputs::copies, count);
}

void PlanModel::setAudioChannels(std::int64_t count) {
    change(&PlanInputs::audioChannels, count);
}

void PlanModel::setMargin(double percent) {
    change(&PlanInputs::margin, percent);
}

// Does not go through change because the capacity may have to follow the family. Both inputs are
// settled before the one inputsChanged, so its listeners do not see the new family with a capacity
// it lacks. If 120 is chosen and the new family does not offer it, the family's first capacity is
// stored too.
void PlanModel::setCardFamilyID(const QString& id) {
    const auto familyID = id.toStdString();
    if (inputs_.cardFamilyID == familyID) {
        return;
    }
    inputs_.cardFamilyID = familyID;
    store(&PlanInputs::cardFamilyID);
    const auto capacity = capacityAfterFamilyChange(familyID, inputs_.cardGB);
    if (capacity != inputs_.cardGB) {
        inputs_.cardGB = capacity;
        store(&PlanInputs::cardGB);
    }
    emit inputsChanged();
}

void PlanModel::setCardGB(std::int64_t gigabytes) {
    change(&PlanInputs::cardGB, gigabytes);
}

void PlanModel::setCustomCardGB(std::int64_t gigabytes) {
    change(&PlanInputs::customCardGB, gigabytes);
}

void PlanModel::setHoldDays(std::int64_t days) {
    change(&PlanInputs::holdDays, days);
}

void PlanModel::setProduction(const QString& title) {
    change(&PlanInputs::production, title.toStdString());
}

void PlanModel::setManualCards(std::int64_t count) {
    change(&PlanInputs::manualCards, count);
}

// Switching on starts the manual count at the calculated total, so the figure does not jump;
// without a card plan nothing changes. Switching off stores 0, which brings the calculated number
// back.
void PlanModel::setManualCountOn(bool on) {
    if (!on) {
        setManualCards(0);
        return;
    }
    if (const auto rotation = inputs_.cardPlan()) {
        setManualCards(rotation->totalToBuy());
    }
}

// Emits even when the text is the same as before, so a repeated save is announced again.
void PlanModel::setReportStatus(const QString& status) {
    reportStatus_ = status;
    emit reportStatusChanged();
}

// The report is built before the chooser opens, so without an estimate no dialog appears. A
// dismissed chooser leaves the previous status line standing.
void PlanModel::saveReport() {
    const auto report = inputs_.buildReport();
    if (!report) {
        return;
    }
    const auto folder = context_.platform.chooseFolder("Save Storage Plan to…");
    if (!folder) {
        return;
    }
    std::vector<std::filesystem::path> written;
    try {
        written = DITKit::ReportRenderer().write(*report, *folder, {"pdf", "csv"});
    } catch (const std::exception& error) {
        setReportStatus(Status::saveFailed + QString::fromStdString(error.what()));
        return;
    }
    setReportStatus(Status::saved + folderName(*folder) + ".");
    // Only the first PDF is revealed, not the CSV beside it; without a PDF nothing is.
    for (const auto& file : written) {
        if (file.extension() == ".pdf") {
            context_.platform.reveal({file});
            break;
        }
    }
}

void PlanModel::emailReport() {
    const auto report = inputs_.buildReport();
    if (!report) {
        return;
    }
    std::vector<std::filesystem::path> written;
    try {
        // The copy stays for the mail client, in a folder private to the user
        // like every other scratch item.
        const auto folder = DITKit::scratchPath("rozuzera-dode-");
        // mkdir also fails when the path already exists, so the report only ever goes into a
        // folder created by this call, with access for its owner alone.
        if (::mkdir(folder.c_str(), 0700) != 0) {
            // Reads errno, so no other system call may come between the failed mkdir and this
            // line.
            throw DITKit::FileSystemError::fromErrno(folder);
        }
        written = DITKit::ReportRenderer().write(*report, folder, {"pdf"});
    } catch (const std::exception& error) {
        setReportStatus(Status::emailFailed + QString::fromStdString(error.what()));
        return;
    }
    // Calling front() on an empty vector is undefined, so the empty case must leave before the
    // mail is composed.
    if (written.empty()) {
        setReportStatus(Status::noMailClient);
        return;
    }
    switch (context_.platform.composeMail(QString::fromStdString(inputs_.mailSubject()),
                                          written.front())) {
    case MailHandOff::opened:
        setReportStatus(Status::opened);
        return;
    case MailHandOff::noMailClient:
        setReportStatus(Status::noMailClient);
        return;
    case MailHandOff::refused:
        setReportStatus(Status::refused);
        return;
    }
}

} // namespace brenlo_app
