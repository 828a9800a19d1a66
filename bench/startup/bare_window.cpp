// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The floor for the start-up benchmark: a bare Qt Widgets window of the main
// window's size and kind, shown as soon as the application exists. It shows
// the texts of the trainer's first picture in the same Chinese face, so the
// fonts (the font list, the CJK faces opened and shaped) count on both sides
// and the difference is the trainer's own work.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(477, 225);
    QFont chinese(QStringLiteral("Noto Serif CJK SC"));
    chinese.setPointSizeF(9);
    const struct {
        int x, y;
        const char *text;
    } labels[] = {{10, 4, "00:00:00"},   {170, 4, "Orvalen 3.0 －真人语音"},
                  {10, 28, "播放控制"},  {10, 52, "00分00秒"},
                  {392, 28, "显示英文"}, {392, 52, "显示中文"}};
    for (const auto &l : labels) {
        auto *label = new QLabel(QString::fromUtf8(l.text), &window);
        label->setFont(chinese);
        label->move(l.x, l.y);
    }
    window.show();
    return app.exec();
}
