// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Time from launching a program to its first window on the X display, for
// the trainer and for a bare Qt window of the same size: median and spread
// of 7 starts each, to the window mapped and to its first picture (the
// first change of its pixels). More than one build of the trainer may be
// given before the bare window; the programs start in turn. Run under a virtual display of 24-bit colour
// (Qt's widgets cannot paint on xvfb-run's default 8-bit screen) with the
// sound server of the tests:
//
//   dir=$(scripts/sound-server.sh start)
//   XDG_RUNTIME_DIR=$dir xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_startup
//     build/program/orvalen build/bench/bare_window        (one line)
//   scripts/sound-server.sh stop $dir
//
// A second table (left out with --window-only) times the trainer to the end of its start-up (the learner
// database opened, after the first picture) with no learner database and
// with a year of heavy practice in it (1,000,000 practice-log rows, made by
// the benchmark): the second must not be more than 50 ms slower.
//
// Each start gets a fresh home folder and a fresh runtime folder (the sound
// server is still found through PULSE_SERVER), so settings, left-over takes
// and the lock of the start before, which is killed, do not change the next
// start. The benchmark sleeps while it waits: it must not take a processor
// from the program it measures.
#include "learner/learnerdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSqlQuery>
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
    double mapped = -1; // ms; -1: not within the time allowed
    double painted = -1;
    double finished = -1; // the program's own "start-up finished", from its load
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
                                                   std::int16_t(top), std::uint16_t(width), std::uint16_t(height), ~0u),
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
        const std::uint8_t *was =
            screen + (std::size_t(place.y() + row) * std::size_t(s.width) + std::size_t(place.x())) * 4;
        if (std::memcmp(was, after + std::size_t(row) * std::size_t(rowBytes), std::size_t(rowBytes)) != 0)
            return true;
    }
    return false;
}

// The trainer's own time to the end of its start-up, from its start-up
// trace on the error output ("  1234.5 ms  start-up finished").
double startUpFinished(QProcess &child, int ms)
{
    static const QRegularExpression finished(QStringLiteral("([0-9.]+) ms\\s+start-up finished"));
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < ms) {
        seen += child.readAllStandardError();
        if (const QRegularExpressionMatch m = finished.match(QString::fromUtf8(seen)); m.hasMatch())
            return m.captured(1).toDouble();
        child.waitForReadyRead(50);
    }
    return -1;
}

// learnerDb: the learner database the start finds ("" none); withLearner:
// also wait for the trainer's own end of start-up.
StartTimes timeToWindow(const Screen &s, const QString &program, const QString &learnerDb = {},
                        bool withLearner = false)
{
    QTemporaryDir home;
    if (!learnerDb.isEmpty()) {
        const QString folder = home.path() + QStringLiteral("/data/orvalen");
        QDir().mkpath(folder);
        QFile::copy(learnerDb, folder + QStringLiteral("/learner.db"));
    }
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
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:")
                                                       + env.value(QStringLiteral("XDG_RUNTIME_DIR"))
                                                       + QStringLiteral("/pulse/native"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvalen.startup.debug=true"));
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
    if (withLearner)
        times.finished = startUpFinished(child, 60000);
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

// A learner database after a year of heavy practice: 1,000,000 listens in
// the practice log, closed cleanly and checked, as a normal start finds it.
QString yearOfPractice(const QString &folder)
{
    orvalen::LearnerDb db(folder);
    if (!db.open().usable())
        return {};
    QSqlDatabase sql = db.database();
    sql.transaction();
    QSqlQuery q(sql);
    q.prepare(
        QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed, result) VALUES (?, ?, ?, ?, ?, ?)"));
    const QDateTime start(QDate(2026, 1, 1), QTime(7, 0), Qt::UTC);
    for (int i = 0; i < 1000000; ++i) {
        q.addBindValue(start.addSecs(qint64(i) * 31).toString(Qt::ISODate));
        q.addBindValue(i % 3 == 0 ? QStringLiteral("365") : QStringLiteral("900"));
        q.addBindValue(1 + i % 900);
        q.addBindValue(i % 5 == 0 ? QStringLiteral("dictation") : QStringLiteral("listen"));
        q.addBindValue(i % 2 ? 0.75 : 1.0);
        q.addBindValue(i % 5 == 0 ? QVariant(double(i % 100)) : QVariant());
        q.exec();
    }
    sql.commit();
    return db.path();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList programs = app.arguments().mid(1);
    const bool windowOnly = programs.removeAll(QStringLiteral("--window-only")) > 0;
    if (programs.size() < 2) {
        out << "usage: bench_startup [--window-only] PROGRAM [PROGRAM...] BARE_WINDOW\n";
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

    // The programs take turns, start by start, so a load that comes and goes
    // on a shared machine falls on all of them alike.
    out << "From launch to the first window on the display, 7 starts each, in turn (one warm-up start each first)\n";
    for (const QString &program : programs)
        timeToWindow(screen, program); // warms the file cache
    std::vector<std::vector<double>> toMap(std::size_t(programs.size())), toPaint(toMap);
    for (int i = 0; i < 7; ++i)
        for (std::size_t p = 0; p < std::size_t(programs.size()); ++p) {
            const StartTimes t = timeToWindow(screen, programs[qsizetype(p)]);
            toMap[p].push_back(t.mapped);
            toPaint[p].push_back(t.painted);
        }
    std::vector<Summary> mapped, painted;
    for (std::size_t p = 0; p < std::size_t(programs.size()); ++p) {
        mapped.push_back(summarise(toMap[p]));
        painted.push_back(summarise(toPaint[p]));
        for (const auto &[what, s] : {std::pair{"mapped ", mapped.back()}, std::pair{"painted", painted.back()}})
            out << QStringLiteral("  %1 %2 median %3 ms (min %4, max %5)\n")
                       .arg(programs[qsizetype(p)], -36)
                       .arg(QLatin1String(what))
                       .arg(s.median, 7, 'f', 1)
                       .arg(s.min, 0, 'f', 1)
                       .arg(s.max, 0, 'f', 1);
    }
    // Each program against the last, the bare window.
    for (std::size_t p = 0; p + 1 < mapped.size(); ++p)
        out << QStringLiteral("  ratio of %1 to the bare window: mapped %2, painted %3\n")
                   .arg(programs[qsizetype(p)])
                   .arg(mapped[p].median / mapped.back().median, 0, 'f', 2)
                   .arg(painted[p].median / painted.back().median, 0, 'f', 2);
    out.flush();
    if (windowOnly) {
        xcb_disconnect(x);
        return 0;
    }

    QTemporaryDir year;
    const QString heavy = yearOfPractice(year.path());
    out << QStringLiteral(
        "From launch to the end of the trainer's start-up (learner database opened), 7 starts each\n");
    std::vector<double> medians;
    for (const auto &[what, file] : {std::pair{"no learner.db", QString()}, std::pair{"1,000,000 log rows", heavy}}) {
        timeToWindow(screen, programs[0], file, true);
        std::vector<double> finished;
        for (int i = 0; i < 7; ++i)
            finished.push_back(timeToWindow(screen, programs[0], file, true).finished);
        const Summary f = summarise(finished);
        medians.push_back(f.median);
        out << QStringLiteral("  %1 median %2 ms (min %3, max %4)\n")
                   .arg(QLatin1String(what), -20)
                   .arg(f.median, 7, 'f', 1)
                   .arg(f.min, 0, 'f', 1)
                   .arg(f.max, 0, 'f', 1);
        out.flush();
    }
    out << QStringLiteral("  a year of practice adds %1 ms (%2 MB)\n")
               .arg(medians[1] - medians[0], 0, 'f', 1)
               .arg(double(QFileInfo(heavy).size()) / 1e6, 0, 'f', 1);
    xcb_disconnect(x);
    return 0;
}
