// Time from launching a program to its first window appearing on the X
// display, for the trainer and for a bare Qt window of the same size: median
// and spread of 7 starts each. Run under a virtual display with the sound
// server of the tests:
//
//   dir=$(scripts/sound-server.sh start)
//   XDG_RUNTIME_DIR=$dir xvfb-run -a build/bench/bench_startup build/program/orvalen build/bench/bare_window
//   scripts/sound-server.sh stop $dir
//
// Each start gets a fresh home folder, so settings and left-over takes of one
// start do not change the next.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Milliseconds from start to the first top-level window mapped; -1 on timeout.
double timeToWindow(xcb_connection_t *x, const QString &program)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(program);
    while (xcb_generic_event_t *stale = xcb_poll_for_event(x))
        std::free(stale);
    QElapsedTimer clock;
    clock.start();
    child.start();
    double ms = -1;
    while (clock.elapsed() < 10000) {
        xcb_generic_event_t *event = xcb_poll_for_event(x);
        if (!event) {
            QCoreApplication::processEvents();
            continue;
        }
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    child.kill();
    child.waitForFinished(5000);
    return ms;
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
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<double> median(2);
    out << "From launch to the first window on the display, 7 starts each (one warm-up start first)\n";
    for (int p = 0; p < 2; ++p) {
        timeToWindow(x, programs[p]); // warms the file cache
        std::vector<double> times;
        for (int i = 0; i < 7; ++i)
            times.push_back(timeToWindow(x, programs[p]));
        std::sort(times.begin(), times.end());
        median[std::size_t(p)] = times[3];
        out << QStringLiteral("  %1 median %2 ms (min %3, max %4)\n")
                   .arg(programs[p], -36)
                   .arg(times[3], 7, 'f', 1)
                   .arg(times.front(), 0, 'f', 1)
                   .arg(times.back(), 0, 'f', 1);
        out.flush();
    }
    out << QStringLiteral("  ratio %1\n").arg(median[0] / median[1], 0, 'f', 2);
    xcb_disconnect(x);
    return 0;
}
