/*
 * Builds the window's header and, under it, the screen of the current mode. A click on the mode
 * switch and a call from outside both go through setMode, which records the mode, moves the
 * switch, has showScreen replace the screen and then emits modeChanged. mode_, the switch's index
 * and screen_ have to stay in step, so a change of mode belongs in setMode. The factory given to
 * the constructor decides which widget a mode gets.
 */
#include "brenlo-app/Widgets/ContentView.h"

#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Offload/OffloadScreen.h"
#include "brenlo-app/Widgets/Plan/PlanScreen.h"
#include "brenlo-app/Widgets/Recover/RecoverScreen.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Symbols.h"
#include "brenlo-app/Widgets/Sync/SyncScreen.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brenlo_app {

QWidget* makeModeScreen(AppMode mode, const AppContext& context) {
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
    // Reached when the value matches none of the cases. An empty widget keeps the result non-null,
    // so showScreen still has something to add to its layout.
    return new QWidget;
}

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
    for (AppMode each : DITKit::allCases<AppMode>) {
        const auto name = DITKit::displayText(each);
        modeNames << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    modeSwitch_ = new SegmentedControl(modeNames);
    modeSwitch_->setObjectName("modeSwitch");
    modeSwitch_->setFixedWidth(560);
    // Set before the connect below, so that this first selection cannot reach setMode while
    // screenArea_ is still unset. The enum's value serves as the index, so the values must run
    // from 0 in the order of allCases.
    modeSwitch_->setCurrentIndex(static_cast<int>(mode_));
    header->addWidget(modeSwitch_, 0, Qt::AlignVCenter);
    connect(modeSwitch_, &SegmentedControl::currentIndexChanged, this, [this](int index) {
        setMode(DITKit::allCases<AppMode>.at(static_cast<std::size_t>(index)));
    });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addLayout(header);
    stack->addWidget(divider());
    screenArea_ = new QVBoxLayout;
    screenArea_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(screenArea_, 1);

    showScreen();
}

void ContentView::setMode(AppMode mode) {
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    // mode_ already holds the new mode here: if the switch reports the move back, the nested
    // setMode finds the modes equal and returns, and the screen is built once.
    modeSwitch_->setCurrentIndex(static_cast<int>(mode));
    showScreen();
    // Emitted last, so a listener that asks currentScreen() gets the new mode's screen.
    emit modeChanged(mode);
}

void ContentView::showScreen() {
    // Deleted at once: nothing of the old mode may linger, and its view
    // model's pending events are dropped with it.
    delete screen_;
    screen_ = makeScreen_(mode_, context_);
    screenArea_->addWidget(screen_);
}

} // namespace brenlo_app
