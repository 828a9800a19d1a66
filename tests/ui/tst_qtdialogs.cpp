// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/qtdialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace orvalen;

// These declarations let the three enums serve as QTest data columns and be read back with QFETCH
// in the data-driven tests below.
Q_DECLARE_METATYPE(orvalen::MsgButtons)
Q_DECLARE_METATYPE(orvalen::MsgIcon)
Q_DECLARE_METATYPE(orvalen::MsgAnswer)

namespace {

// Acts on the modal box as soon as its loop runs.
void whenModal(std::function<void(QWidget *)> act)
{
    // A zero-delay single shot runs only once the event loop turns again, which is inside the
    // dialog's own modal loop, because the dialog call blocks. So whenModal must be called before
    // the dialog is opened. A failing QVERIFY only returns from this lambda; the failure is still
    // recorded against the test.
    QTimer::singleShot(0, [act] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        act(box);
    });
}

} // namespace

class TestQtDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The "|" form alternates descriptions and patterns, and Qt joins entries with ";;". For
    // "A|*.a|B|*.b; *.c", the expected result is "A (*.a);;B (*.b *.c)". A description that
    // already ends in a parenthesised list keeps it, with commas turned into spaces, and gets no
    // second list. Text without "|", and the empty string, are expected back unchanged.
    void fileFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("open a recording") << "所有声音文件(*.wav,*.mid,*.avi,*.dat)|*.wav;*.mid;*.avi;*.dat"
                                          << "所有声音文件(*.wav *.mid *.avi *.dat)";
        QTest::newRow("save a recording") << "声音文件(*.wav)|*.wav"
                                          << "声音文件(*.wav)";
        QTest::newRow("two entries") << "A|*.a|B|*.b; *.c"
                                     << "A (*.a);;B (*.b *.c)";
        QTest::newRow("patterns only") << "*.wav"
                                       << "*.wav";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fileFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(qtFileFilter(filter), qt);
    }

    void messageBox_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgIcon>("icon");
        // Escape is expected to give Cancel for OkCancel and No for YesNo, so pressing 0 checks
        // the box's escape mapping rather than a button.
        QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 for Escape
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::addColumn<MsgAnswer>("answer");

        QTest::newRow("ok, no icon") << MsgButtons::Ok << MsgIcon::None << int(QMessageBox::Ok) << QMessageBox::NoIcon
                                     << MsgAnswer::Ok;
        QTest::newRow("stop icon") << MsgButtons::Ok << MsgIcon::Critical << int(QMessageBox::Ok)
                                   << QMessageBox::Critical << MsgAnswer::Ok;
        QTest::newRow("ok of ok/cancel") << MsgButtons::OkCancel << MsgIcon::None << int(QMessageBox::Ok)
                                         << QMessageBox::NoIcon << MsgAnswer::Ok;
        QTest::newRow("cancel") << MsgButtons::OkCancel << MsgIcon::None << int(QMessageBox::Cancel)
                                << QMessageBox::NoIcon << MsgAnswer::Cancel;
        QTest::newRow("escape is cancel")
            << MsgButtons::OkCancel << MsgIcon::None << 0 << QMessageBox::NoIcon << MsgAnswer::Cancel;
        QTest::newRow("yes") << MsgButtons::YesNo << MsgIcon::Question << int(QMessageBox::Yes) << QMessageBox::Question
                             << MsgAnswer::Yes;
        QTest::newRow("no") << MsgButtons::YesNo << MsgIcon::None << int(QMessageBox::No) << QMessageBox::NoIcon
                            << MsgAnswer::No;
        QTest::newRow("escape is no") << MsgButtons::YesNo << MsgIcon::None << 0 << QMessageBox::NoIcon
                                      << MsgAnswer::No;
    }

    // The lambda captures locals by reference. This works because message() returns only after the
    // box has closed, and the box closes only from within the lambda, so every seen* value is set
    // before it is compared.
    void messageBox()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgIcon, icon);
        QFETCH(int, press);
        QFETCH(QMessageBox::Icon, qtIcon);
        QFETCH(MsgAnswer, answer);

        QString seenTitle, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            // The int column is cast back to a StandardButton, and that button is clicked. The
            // value 0 sends Escape to the box instead.
            if (press == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(press))->click();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.message("请选择播放的内容！", "标题", buttons, icon), answer);
        QCOMPARE(seenTitle, QStringLiteral("标题"));
        QCOMPARE(seenText, QStringLiteral("请选择播放的内容！"));
        QCOMPARE(seenIcon, qtIcon);
    }

    // The window system shows the caption whole only when the box is wide
    // enough for it beside the title bar's icon and buttons (about 100 px);
    // an empty caption shows the program's name.
    void messageBoxFitsItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MsgIcon>("icon");
        QTest::newRow("title, short text") << QStringLiteral("Orvalen 3.0 \uFF0D真人语音")
                                           << QStringLiteral("由于出错没有成功！") << MsgIcon::Critical;
        QTest::newRow("title, no icon") << QStringLiteral("Orvalen 3.0 \uFF0D真人语音")
                                        << QStringLiteral("是否接上一次播放？") << MsgIcon::None;
        QTest::newRow("empty caption") << QString() << QStringLiteral("本程序已经启动！") << MsgIcon::None;
    }

    // The caption is measured in the application font made bold, and the title bar allowance from
    // the comment above is added. For example, a caption 180 px wide needs a box at least 280 px
    // wide.
    void messageBoxFitsItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(MsgIcon, icon);
        // A known display name gives the empty-caption row a concrete text to measure.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("orvalen-trainer"));
        const QString shown = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
        QFont titleFace = QApplication::font();
        titleFace.setBold(true);
        const int need = QFontMetrics(titleFace).horizontalAdvance(shown) + 100;
        int width = 0;
        bool captionShown = false;
        whenModal([&](QWidget *w) {
            width = w->width();
            // The box's own title must equal the caption exactly as passed, including when it is
            // empty. The display name counts only toward the required width.
            captionShown = w->windowTitle() == caption;
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QtDialogs dialogs;
        dialogs.message(text, caption, MsgButtons::Ok, icon);
        QVERIFY(captionShown);
        QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(need)));
        // Widening the box to fit the caption must never push it past the primary screen's
        // available width.
        QVERIFY(width <= QGuiApplication::primaryScreen()->availableGeometry().width());
    }

    // The first prompt is accepted with a changed value and must return it. The second prompt is
    // closed without accepting and must return no value.
    void inputBox()
    {
        QtDialogs dialogs;
        whenModal([](QWidget *w) {
            auto *box = qobject_cast<QInputDialog *>(w);
            QVERIFY(box);
            QCOMPARE(box->labelText(), QStringLiteral("请输入从第几句开始播放"));
            QCOMPARE(box->textValue(), QStringLiteral("5"));
            box->setTextValue("12");
            box->accept();
        });
        QCOMPARE(dialogs.input("请输入从第几句开始播放", "标题", "5"), std::optional<QString>("12"));

        whenModal([](QWidget *w) { w->close(); });
        QCOMPARE(dialogs.input("请输入从第几句开始播放", "标题", "5"), std::nullopt);
    }
};

// QTEST_MAIN builds a QApplication, which the widget dialogs need.
QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
