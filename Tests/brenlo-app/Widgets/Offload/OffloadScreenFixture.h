#pragma once

#include "FakePlatformServices.h"
#include "OffloadScreenParts.h"
#include "QtPrinters.h"
#include "ScriptedOffload.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace brenlo_app {

/// An Offload screen shown on the offscreen desktop, with fake platform
/// services and a scripted offload engine unless a test gives its own.
struct OffloadScreenTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedOffload script;

    void TearDown() override { EXPECT_TRUE(tasks.finishAll(std::chrono::seconds(10))); }

    std::unique_ptr<OffloadScreen> makeScreen(OffloadViewModel::Engine engine) {
        auto screen =
            std::make_unique<OffloadScreen>(AppContext{platform, tasks}, std::move(engine));
        screen->resize(900, 760);
        screen->show();
        return screen;
    }
    std::unique_ptr<OffloadScreen> makeScreen() { return makeScreen(script.engine()); }

    static bool waitUntil(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    static OffloadViewModel::Stage stage(const OffloadScreen& screen) {
        return viewModelOf(screen)->stage();
    }

    /// Chooses the card through the page's button and waits for its scan.
    void chooseCard(OffloadScreen& screen, const std::filesystem::path& card) {
        platform.answerNextChooser({card});
        QTest::mouseClick(child<QPushButton>(*setupPageOf(screen), "chooseButton"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return stage(screen) == OffloadViewModel::Stage::setup; }));
    }

    /// Picks the folder as the user would: one that exists.
    void addDrive(OffloadScreen& screen, const std::filesystem::path& drive) {
        std::filesystem::create_directories(drive);
        platform.answerNextChooser({drive});
        QTest::mouseClick(child<QPushButton>(*setupPageOf(screen), "addDriveButton"),
                          Qt::LeftButton);
    }

    /// A card of `files` clips of 100 bytes each below root/`name`.
    std::filesystem::path makeCard(const std::string& name = "A001", int files = 3) {
        const auto card = root / name;
        for (int index = 1; index <= files; ++index) {
            TestSupport::writeFile(card / ("CLIPS/C000" + std::to_string(index) + ".mov"),
                                   TestSupport::patternBytes(100, static_cast<unsigned>(index)));
        }
        return card;
    }

    static QColor textColor(const QWidget* widget) {
        return widget->palette().color(QPalette::WindowText);
    }
    static QColor themeColor(Theme::ColorRole role) { return Theme::color(role); }
};

} // namespace brenlo_app
