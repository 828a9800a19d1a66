// Time from launching a program to its first window on the X display, for
// the trainer and for a bare Qt window of the same size: median and spread
// of 7 starts each, to the window mapped and to its first picture (the
// first change of its pixels). Run under a virtual display of 24-bit colour
// (Qt's widgets cannot paint on xvfb-run's default 8-bit screen) with the
// sound server of the tests:
//
//   dir=$(scripts/sound-server.sh start)
//   XDG_RUNTIME_DIR=$dir xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_startup
//     build/program/orvalen build/bench/bare_window        (one line)
//   scripts/sound-server.sh stop $dir
//
// Each start gets a fresh home folder and a fresh runtime folder (the sound
// server is still found through PULSE_SERVER), so settings, left-over takes
// and the lock of the start before, which is killed, do not change the next
// start. The benchmark sleeps while it waits: it must not take a processor
// from the program it measures.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTextStream>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct StartTimes {
    double mapped = -1;  // ms; -1: not within the time allowed
    double painted = -1;
};

struct Screen {
    xcb_connection_t *x;
    xcb_window_t root;
    int width, height;
};

using Reply = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;

Reply grab(const Screen &s, int left, int top, int width, int height)
{
    return Reply(xcb_get_image_reply(s.x,
                                     xcb_get_image(s.x, XCB_IMAGE_FORMAT_Z_PIXMAP, s.root, std::int16_t(left),
                                                   std::int16_t(top), std::uint16_t(width), std::uint16_t(height),
                                                   ~0u),
                                     nullptr),
                 &std::free);
}

// Waits up to ms for the X connection to have something to read.
void waitForX(xcb_connection_t *x, int ms)
{
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    ::poll(&fd, 1, ms);
}

// The window's place on the screen, clipped to it.
std::optional<QRect> placeOf(const Screen &s, xcb_window_t window)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(s.x, xcb_get_geometry(s.x, window), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(s.x, xcb_translate_coordinates(s.x, window, s.root, 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin)
        return std::nullopt;
    const QRect place = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                            .intersected(QRect(0, 0, s.width, s.height));
    if (place.isEmpty())
        return std::nullopt;
    return place;
}

// Whether the pixels of place differ from the same place of the whole-screen
// picture before.
bool changed(const Screen &s, const xcb_get_image_reply_t &before, const QRect &place)
{
    const Reply now = grab(s, place.x(), place.y(), place.width(), place.height());
    if (!now)
        return false;
    const int rowBytes = place.width() * 4; // 24-bit colour comes as 32 bits a pixel
    const std::uint8_t *after = xcb_get_image_data(now.get());
    const std::uint8_t *screen = xcb_get_image_data(&before);
    for (int row = 0; row < place.height(); ++row) {
        const std::uint8_t *was = screen + (std::size_t(place.y() + row) * std::size_t(s.width) + std::size_t(place.x())) * 4;
        if (std::memcmp(was, after + std::size_t(row) * std::size_t(rowBytes), std::size_t(rowBytes)) != 0)
            return true;
    }
    return false;
}

StartTimes timeToWindow(const Screen &s, const QString &program)
{
    QTemporaryDir home;
    // A runtime folder is memory on a desktop; the lock written there is
    // synced, which costs a disk's time elsewhere.
    const QString tmpfs = QStringLiteral("/dev/shm");
    QTemporaryDir runtime((QFileInfo(tmpfs).isDir() ? tmpfs : QDir::tempPath())
                          + QStringLiteral("/orvalen-bench-XXXXXX"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    if (!env.contains(QStringLiteral("PULSE_SERVER")) && env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + env.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/pulse/native"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(program);
    while (xcb_generic_event_t *stale = xcb_poll_for_event(s.x))
        std::free(stale);
    const Reply before = grab(s, 0, 0, s.width, s.height);

    StartTimes times;
    xcb_window_t window = 0;
    std::optional<QRect> place;
    QElapsedTimer clock;
    clock.start();
    child.start();
    while (clock.elapsed() < 10000 && times.painted < 0) {
        QCoreApplication::processEvents();
        if (times.mapped < 0) {
            xcb_generic_event_t *event = xcb_poll_for_event(s.x);
            if (!event) {
                waitForX(s.x, 1);
                continue;
            }
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            if (mapped)
                window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            std::free(event);
            if (!mapped)
                continue;
            times.mapped = double(clock.nsecsElapsed()) / 1e6;
            place = placeOf(s, window);
            if (!place || !before)
                break;
        }
        if (changed(s, *before, *place))
            times.painted = double(clock.nsecsElapsed()) / 1e6;
        else
            waitForX(s.x, 1);
    }
    child.kill();
    child.waitForFinished(5000);
    // The next start compares with the screen without this window.
    QElapsedTimer gone;
    gone.start();
    while (window && gone.elapsed() < 2000) {
        xcb_generic_event_t *event = xcb_poll_for_event(s.x);
        if (!event) {
            waitForX(s.x, 5);
            continue;
        }
        const bool destroyed = (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY
                               && reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == window;
        std::free(event);
        if (destroyed)
            break;
    }
    return times;
}

struct Summary {
    double median, min, max;
};

Summary summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList programs = app.arguments().mid(1);
    if (programs.size() != 2) {
        out << "usage: bench_startup PROGRAM BARE_WINDOW\n";
        return 2;
    }
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        out << "needs an X display (run it under xvfb-run)\n";
        return 1;
    }
    xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (root->root_depth != 24) {
        out << "needs a screen of 24-bit colour (xvfb-run -s \"-screen 0 1280x800x24\")\n";
        return 1;
    }
    const Screen screen{x, root->root, root->width_in_pixels, root->height_in_pixels};
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<Summary> mapped, painted;
    out << "From launch to the first window on the display, 7 starts each (one warm-up start first)\n";
    for (const QString &program : programs) {
        timeToWindow(screen, program); // warms the file cache
        std::vector<double> toMap, toPaint;
        for (int i = 0; i < 7; ++i) {
            const StartTimes t = timeToWindow(screen, program);
            toMap.push_back(t.mapped);
            toPaint.push_back(t.painted);
        }
        mapped.push_back(summarise(toMap));
        painted.push_back(summarise(toPaint));
        for (const auto &[what, s] : {std::pair{"mapped ", mapped.back()}, std::pair{"painted", painted.back()}})
            out << QStringLiteral("  %1 %2 median %3 ms (min %4, max %5)\n")
                       .arg(program, -36)
                       .arg(QLatin1String(what))
                       .arg(s.median, 7, 'f', 1)
                       .arg(s.min, 0, 'f', 1)
                       .arg(s.max, 0, 'f', 1);
        out.flush();
    }
    out << QStringLiteral("  ratio mapped %1, painted %2\n")
               .arg(mapped[0].median / mapped[1].median, 0, 'f', 2)
               .arg(painted[0].median / painted[1].median, 0, 'f', 2);
    xcb_disconnect(x);
    return 0;
}
