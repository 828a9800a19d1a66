// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The floor for the start-up benchmark: a bare Qt Widgets window of the main
// window's size and kind, shown as soon as the application exists. It shows
// the texts of the trainer's first picture in the faces, weights and sizes
// the trainer gives them (its Song face is Noto Serif CJK SC, regular and
// bold; its clock asks for a face the system replaces), so the fonts (the
// font list, every font file opened, the texts shaped) count on both sides
// and the difference is the trainer's own work.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

namespace {

QFont face(const char *family, qreal points, bool bold = false)
{
    QFont font(QString::fromUtf8(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(477, 225);
    const char *const song = "Noto Serif CJK SC";
    window.setFont(face(song, 9, true));
    const struct {
        int x, y;
        const char *text;
        QFont font;
    } labels[] = {{10, 4, "00:00:00", face("Comic Sans MS", 7.5)},
                  {170, 4, "Orvalen 3.0 －真人语音", face(song, 9, true)},
                  {10, 28, "播放控制", face(song, 7.5)},
                  {10, 52, "00分00秒", face(song, 7.5)},
                  {392, 28, "显示英文", face(song, 9)},
                  {392, 52, "显示中文", face(song, 9)},
                  {426, 2, "M", window.font()},
                  {442, 2, "_", window.font()},
                  {458, 2, "X", window.font()}};
    for (const auto &l : labels) {
        auto *label = new QLabel(QString::fromUtf8(l.text), &window);
        label->setFont(l.font);
        label->move(l.x, l.y);
    }
    window.show();
    return app.exec();
}
