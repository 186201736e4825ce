// Draws the application's screens in given states into PNG files, on the
// offscreen platform:
//   corvessa-screenshot --list
//   corvessa-screenshot STATE FILE.png
//   corvessa-screenshot --all FOLDER      (FOLDER/STATE.png for every state)
// Exits with 1 when a picture comes out blank.
#include "DesktopTestEnvironment.h"
#include "ScreenshotStates.h"
#include "brenlo-app/Widgets/BrenloApp.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace brenlo_app;

/// A blank picture has one or two colours; a drawn window has many.
bool looksDrawn(const QImage& image) {
    // Looks at every second pixel of every second row, a quarter of the image, and stops at the
    // 17th distinct colour. An image with 16 or fewer sampled colours counts as blank, and so does
    // an empty one.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 16) {
                return true;
            }
        }
    }
    return false;
}

// The widget is declared last and so destroyed first, while the platform, the tasks and the
// context it was made with still exist.
bool render(const ScreenshotState& state, const QString& file) {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScreenshotContext context{platform, tasks, {}};
    std::unique_ptr<QWidget> widget(state.make(context));
    widget->resize(state.size);
    widget->show();
    // Let the state's work end (or become ready) and its results arrive.
    const auto ready = [&] {
        return context.isReady ? context.isReady() : tasks.runningCount() == 0;
    };
    // Waits at most 1000 rounds of 10 ms, about 10 seconds plus the time spent on events. After
    // that the picture is taken in whatever state the screen has reached.
    for (int round = 0; round < 1000 && !ready(); ++round) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    // One more pass delivers what the last task posted just before it ended. The picture is taken
    // before finishAll(), so that states with work in progress are drawn with that work still
    // running.
    QCoreApplication::processEvents();
    const auto image = widget->grab().toImage();
    tasks.finishAll(std::chrono::seconds(10));
    if (!image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    if (!looksDrawn(image)) {
        std::fprintf(stderr, "%s came out blank\n", state.name.c_str());
        return false;
    }
    return true;
}

const ScreenshotState* stateNamed(const QString& name) {
    for (const auto& state : screenshotStates()) {
        if (QString::fromStdString(state.name) == name) {
            return &state;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, because Qt reads the platform and the folder
    // variables from the environment when it starts.
    DesktopTestEnvironment environment;
    BrenloApp application(argc, argv);
    const auto arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments[1] == "--list") {
        for (const auto& state : screenshotStates()) {
            std::printf("%s\n", state.name.c_str());
        }
        return 0;
    }
    // Tested before the STATE FILE form, which also has three arguments and would take "--all" for
    // a state's name.
    if (arguments.size() == 3 && arguments[1] == "--all") {
        QDir().mkpath(arguments[2]);
        bool allDrawn = true;
        for (const auto& state : screenshotStates()) {
            // render() stands on the left of && so that every state is drawn even after one has
            // failed.
            allDrawn =
                render(state,
                       QDir(arguments[2]).filePath(QString::fromStdString(state.name) + ".png")) &&
                allDrawn;
        }
        return allDrawn ? 0 : 1;
    }
    if (arguments.size() == 3) {
        const auto* state = stateNamed(arguments[1]);
        if (state == nullptr) {
            std::fprintf(stderr, "no state named %s (see --list)\n", qPrintable(arguments[1]));
            return 2;
        }
        return render(*state, arguments[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: corvessa-screenshot --list | STATE FILE.png | --all FOLDER\n");
    return 2;
}
