// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The floor for the start-up benchmark: a bare Qt Widgets window of the main
// window's size and kind, shown as soon as the application exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(477, 225);
    window.show();
    return app.exec();
}
