// Takes a picture of the whole X screen named by DISPLAY and saves it:
//   corvessa-screengrab FILE.png
// Exits with 0 when something is drawn on the screen (a window with text has
// many colours; an empty X screen has one), 1 when it is blank, 2 on errors.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvessa-screengrab FILE.png\n");
        return 2;
    }
    auto* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "no screen\n");
        return 2;
    }
    const auto image = screen->grabWindow(0).toImage();
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 2;
    }
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    std::printf("%dx%d, %lld colours\n", image.width(), image.height(),
                static_cast<long long>(colours.size()));
    return colours.size() > 16 ? 0 : 1;
}
