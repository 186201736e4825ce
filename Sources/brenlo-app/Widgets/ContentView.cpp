/*
 * Builds the main window, a header with a mode switch above the screen of the current mode, and
 * guards its closing. On a mode change, a screen that still holds work is hidden and kept under
 * its mode, while an idle one is deleted; coming back shows the kept screen if it still holds work
 * and otherwise makes a new one. Closing collects the questions of the current and the kept
 * screens, and asks before going on if there are any.
 */
#include "brenlo-app/Widgets/ContentView.h"

#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Offload/OffloadScreen.h"
#include "brenlo-app/Widgets/Plan/PlanScreen.h"
#include "brenlo-app/Widgets/Recover/RecoverScreen.h"
#include "brenlo-app/Widgets/ScreenFrame.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Symbols.h"
#include "brenlo-app/Widgets/Sync/SyncScreen.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <vector>

namespace brenlo_app {

// The screen comes back without a parent; adding it to a layout gives it one. A new mode needs its
// own case here, because ContentView uses its screen without testing for null.
ScreenFrame* makeModeScreen(AppMode mode, const AppContext& context) {
    switch (mode) {
    case AppMode::plan:
        return new PlanScreen(context);
    case AppMode::offload:
        return new OffloadScreen(context);
    case AppMode::recover:
        return new RecoverScreen(context);
    case AppMode::sync:
        return new SyncScreen(context);
    case AppMode::transcode:
        return new TranscodeScreen(context);
    case AppMode::transcript:
        return new TranscriptScreen(context);
    }
    return nullptr;
}

// The order matters: the switch gets its index before its signal is connected, and the first
// screen is made last, once the area it goes into exists.
ContentView::ContentView(AppContext context, ScreenFactory makeScreen, QWidget* parent)
    : QWidget(parent), context_(context), makeScreen_(std::move(makeScreen)) {
    setWindowTitle("corvessa");
    setMinimumSize(760, 580);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 20, 12);
    header->setSpacing(12);

    auto* symbol = new QLabel;
    symbol->setPixmap(Symbols::pixmap("externaldrive.fill.badge.checkmark",
                                      Theme::color(Theme::ColorRole::accent), 22));
    header->addWidget(symbol, 0, Qt::AlignVCenter);

    // The titles give way (elided) before the window's minimum width does.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new ElidedLabel("corvessa", Theme::FontRole::headline,
                                      Theme::ColorRole::primary, Qt::ElideRight));
    titles->addWidget(new ElidedLabel("DIT Offload & Dailies", Theme::FontRole::caption,
                                      Theme::ColorRole::secondary, Qt::ElideRight));
    header->addLayout(titles, 1);

    QStringList modeNames;
    // The switch's entries follow the order of allCases. A mode's numeric value is used as its
    // index and an index is looked up in allCases, so the two must agree: the mode with value 2
    // has to stand at position 2.
    for (AppMode each : DITKit::allCases<AppMode>) {
        const auto name = DITKit::displayText(each);
        modeNames << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    modeSwitch_ = new SegmentedControl(modeNames);
    modeSwitch_->setObjectName("modeSwitch");
    modeSwitch_->setFixedWidth(560);
    modeSwitch_->setCurrentIndex(static_cast<int>(mode_));
    header->addWidget(modeSwitch_, 0, Qt::AlignVCenter);
    connect(modeSwitch_, &SegmentedControl::currentIndexChanged, this, [this](int index) {
        setMode(DITKit::allCases<AppMode>.at(static_cast<std::size_t>(index)));
    });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The header's widgets were made without a parent; joining the window's layout hands them to
    // the window.
    stack->addLayout(header);
    stack->addWidget(divider());
    screenArea_ = new QVBoxLayout;
    screenArea_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(screenArea_, 1);

    // Ctrl+Q by name: the standard Quit keys are empty where the desktop
    // names none.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // Goes through closeEvent like the window's own close button, so the shortcut cannot skip the
    // question.
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    showScreen();
}

QWidget* ContentView::currentScreen() const {
    return screen_;
}

// leaveScreen files the old screen under mode_, so it must run before mode_ changes. mode_ in turn
// changes before the switch does: if the switch reports the new index, the nested call finds the
// mode already set and returns. Listeners hear of the change once the new screen is in place.
void ContentView::setMode(AppMode mode) {
    if (mode == mode_) {
        return;
    }
    leaveScreen();
    mode_ = mode;
    modeSwitch_->setCurrentIndex(static_cast<int>(mode));
    showScreen();
    emit modeChanged(mode);
}

// A kept screen stays in the layout, where a hidden widget takes no room. Afterwards screen_ is
// null until showScreen sets it, so the two belong together.
void ContentView::leaveScreen() {
    if (screen_->holdsWork()) {
        screen_->hide();
        kept_[mode_] = screen_;
    } else {
        // Deleted at once: nothing of an idle mode may linger.
        delete screen_;
    }
    screen_ = nullptr;
}

void ContentView::showScreen() {
    if (const auto kept = kept_.find(mode_); kept != kept_.end()) {
        auto* screen = kept->second;
        // A screen is either the current one or a kept one; left in both places, its quit question
        // would be asked twice.
        kept_.erase(kept);
        if (screen->holdsWork()) {
            screen_ = screen;
            screen_->show();
            return;
        }
        // Its work ended and left nothing to show: the mode starts afresh.
        delete screen;
    }
    screen_ = makeScreen_(mode_, context_);
    // The layout makes the window the new screen's parent and so its owner.
    screenArea_->addWidget(screen_);
}

// The current screen's question comes first, then those of the hidden ones, whose work would be
// lost just the same. An empty list means the window may close without asking.
QStringList ContentView::quitQuestions() const {
    std::vector<const ScreenFrame*> screens{screen_};
    for (const auto& [mode, kept] : kept_) {
        screens.push_back(kept);
    }
    QStringList questions;
    for (const auto* screen : screens) {
        if (const auto question = screen->quitQuestion()) {
            questions << *question;
        }
    }
    return questions;
}

// The questions are gathered anew at each attempt, so work that has ended since no longer holds
// the window open.
void ContentView::closeEvent(QCloseEvent* event) {
    const auto questions = quitQuestions();
    if (quitConfirmed_ || questions.isEmpty()) {
        event->accept();
        return;
    }
    event->ignore();
    askToQuit(questions);
}

void ContentView::askToQuit(const QStringList& questions) {
    // Another attempt to close while the question is open brings that box forward instead of
    // stacking a second one.
    if (auto* asked = findChild<QMessageBox*>("quitQuestion"); asked != nullptr) {
        asked->raise();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, "Quit corvessa?", questions.join("\n"),
                                QMessageBox::NoButton, this);
    box->setObjectName("quitQuestion");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    auto* quit = box->addButton("Quit", QMessageBox::DestructiveRole);
    quit->setObjectName("quitButton");
    auto* keepRunning = box->addButton("Keep Running", QMessageBox::RejectRole);
    keepRunning->setObjectName("keepRunningButton");
    // Return and Escape both keep the work running: only a click on "Quit" stops it.
    box->setDefaultButton(keepRunning);
    box->setEscapeButton(keepRunning);
    connect(quit, &QPushButton::clicked, this, [this] {
        // Set before close(), which runs closeEvent again: without the flag the same questions
        // would stop the window from closing.
        quitConfirmed_ = true;
        close();
    });
    // open() returns at once, so closeEvent ends with the event ignored and the answer arrives
    // later through the buttons.
    box->open();
}

} // namespace brenlo_app
