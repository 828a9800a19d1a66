// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/frmtrue.h"
#include "ui/icons.h"
#include "ui/picturebutton.h"
#include "ui/twips.h"
#include "uifixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Builds a mouse event at a point local to the widget, with its global position mapped from the
// widget. That lets sendEvent deliver it straight to the widget, with the positions the move logic
// reads.
QMouseEvent mouse(QEvent::Type type, QWidget *w, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
}

// Glyph 0 is the empty box of a font that lacks the character.
bool rendersWithoutBoxes(const QString &text, const QFont &font)
{
    // Lays the text out on a single line, so that glyphRuns gives the glyph each character was
    // shaped to.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) {
            if (index == 0)
                return false;
            ++glyphs;
        }
    }
    // A glyph count that differs from text.size() in UTF-16 units also counts as failure, for
    // example when a character was dropped.
    return glyphs == text.size();
}

} // namespace

// Builds the main window through MainWindowHarness and checks its controls, layout, colours and
// fonts, list columns, menus, keyboard use, its load order and the order of its exit steps.
class TestFrmTrue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // After the harness's load: the main page is shown and the setup page hidden, the combo box
    // has three items and none chosen, and both display boxes are checked.
    void windowAfterLoad()
    {
        MainWindowHarness h;
        frmTrue &w = *h.window;
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.size(), twipsSize(7155, 3375)); // bottom of Text2 + 120
        QCOMPARE(w.ui.Label3->text(), h.folder.app.AppTitle);
        QCOMPARE(w.palette().color(QPalette::Window), QColor(192, 192, 255));
        QVERIFY(!w.ui.fraMain->isHidden());
        QVERIFY(w.ui.fraSetup->isHidden());
        QCOMPARE(w.ui.Combo1->count(), 3);
        QCOMPARE(w.ui.Combo1->itemText(0), QStringLiteral("生 句 本"));
        QCOMPARE(w.ui.Combo1->itemText(1), QStringLiteral("每日英语"));
        QCOMPARE(w.ui.Combo1->itemText(2), QStringLiteral("英语九百句"));
        // No item is chosen, so the combo box shows its placeholder text.
        QCOMPARE(w.ui.Combo1->currentIndex(), -1);
        QCOMPARE(w.ui.Combo1->placeholderText(), QStringLiteral("选择播放的内容"));
        QVERIFY(w.ui.IsDisEng->isChecked());
        QVERIFY(w.ui.IsDisChn->isChecked());
        QVERIFY(w.ui.Text2->isReadOnly());
        QVERIFY(!w.sentenceList().NotebookMode);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("text");

        // Each row is tagged with the control's objectName. An empty text means the shown text is
        // checked only for labels (see controls).
        const auto row = [](const char *name, const char *parent, const char *tip, const char *text = "") {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(parent) << QString::fromUtf8(tip)
                                << QString::fromUtf8(text);
        };
        row("Label4", "fraMain", "播放时间");
        row("Label3", "fraMain", "");
        // Indexed names such as Command1(0) are the objectNames of the controls of an array.
        row("Command1(0)", "fraMain", "主菜单", "M");
        row("Command1(1)", "fraMain", "最小化", "_");
        row("Command1(2)", "fraMain", "退出", "X");
        row("Frame2(1)", "fraMain", "");
        row("Frame1", "fraMain", "");
        row("Text2", "fraMain", "正在播放语音的文本");
        row("Label2", "Frame2(1)", "播放时间", "播放控制");
        row("Image2(0)", "Frame2(1)", "播放");
        row("Image2(1)", "Frame2(1)", "暂停");
        row("Image2(2)", "Frame2(1)", "停止");
        row("Image2(3)", "Frame2(1)", "下一句");
        row("Image2(4)", "Frame2(1)", "前一句");
        row("Image2(5)", "Frame2(1)", "第一句");
        row("Slider2", "Frame2(1)", "");
        row("IsDisEng", "Frame2(1)", "", "显示英文");
        row("Image2(6)", "Frame2(1)", "保存到生句本");
        row("lb", "Frame1", "录音时间", "录音控制");
        row("MM", "Frame1", "录音控制");
        row("sl", "Frame1", "");
        row("IsDisChn", "Frame1", "", "显示中文");
        row("Image2(7)", "Frame1", "从生句本中删除");
        // The setup page's parent is the window itself, not the main page.
        row("fraSetup", "frmTrue", "");
        row("ListView1", "fraSetup", "单击播放");
        row("Combo1", "fraSetup", "播放哪一个文件");
        row("Label1(0)", "fraSetup", "从哪一句开始,到哪一句结束", "播放范围");
        row("Label1(1)", "fraSetup", "", "到");
        row("Text1(0)", "fraSetup", "从哪一句开始播放");
        row("Text1(1)", "fraSetup", "播放到哪一句结束");
        row("Image1(0)", "fraSetup", "播放");
        row("Image1(2)", "fraSetup", "返回");
        row("Image1(1)", "fraSetup", "关闭");
    }

    // For each control found by its objectName, checks its parent's name, its tool tip and its
    // shown text. A picture button must also have a picture that is not blank, and the player's
    // picture buttons must show the up-arrow cursor.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QString, toolTip);
        QFETCH(QString, text);
        MainWindowHarness h;
        auto *w = h.window->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parentName);
        QCOMPARE(w->toolTip(), toolTip);
        QString shown;
        // Only labels and buttons have a text to compare; for other controls, shown stays empty.
        if (auto *l = qobject_cast<QLabel *>(w))
            shown = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown = b->text();
        // A label is compared even when its expected text is empty, so a label that must be blank
        // fails if it shows anything. Label3 must show the program's title.
        if (!text.isEmpty() || qobject_cast<QLabel *>(w))
            QCOMPARE(shown, name == "Label3" ? h.folder.app.AppTitle : text);
        if (auto *p = qobject_cast<PictureButton *>(w)) {
            // Its own picture, compiled in and drawn.
            const QImage picture = iconPixmap(p->pictureName(), p->size(), 1.0).toImage();
            QVERIFY2(!picture.isNull(), qPrintable(p->pictureName()));
            int opaque = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    opaque += picture.pixelColor(x, y).alpha() > 128;
            // More than a tenth of the pixels must be over half opaque. For a 32 by 32 button that
            // means more than 102 pixels.
            QVERIFY(opaque > picture.width() * picture.height() / 10);
            if (name.startsWith("Image2"))
                QCOMPARE(p->cursor().shape(), Qt::UpArrowCursor);
        }
    }

    // Where the layout puts each control, as properties instead of its
    // table of rectangles: the described rows left to right and stacks top
    // to bottom, and the player's and the recorder's rows in the same
    // columns. Neighbours may share their edge pixel: the description's
    // places touch.
    void layout_data()
    {
        // The names are in the order they are expected to appear. The arrangement is row, stack or
        // column, and it says how each name must sit relative to the one before.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("arrangement");
        const auto add = [](const char *tag, QStringList names, const char *arrangement) {
            QTest::newRow(tag) << names << QString::fromLatin1(arrangement);
        };
        add("title row", {"Label4", "Label3", "Command1(0)", "Command1(1)", "Command1(2)"}, "row");
        add("player row",
            {"Label2", "Image2(0)", "Image2(1)", "Image2(2)", "Image2(3)", "Image2(4)", "Image2(5)", "Slider2",
             "IsDisEng", "Image2(6)"},
            "row");
        add("recorder row", {"lb", "MM", "sl", "IsDisChn", "Image2(7)"}, "row");
        add("page's bottom row", {"Combo1", "Label1(0)", "Text1(0)", "Text1(1)", "Image1(0)", "Image1(2)", "Image1(1)"},
            "row");
        // The title line, the two control rows and the text box, from top to bottom.
        add("main page", {"Label3", "Frame2(1)", "Frame1", "Text2"}, "stack");
        add("setup page", {"ListView1", "Combo1"}, "stack");
        add("the two rows' labels", {"Label2", "lb"}, "column");
        add("the two rows' sliders", {"Slider2", "sl"}, "column");
        add("the two rows' boxes", {"IsDisEng", "IsDisChn"}, "column");
        add("the two rows' notebook buttons", {"Image2(6)", "Image2(7)"}, "column");
        add("the two rows and the text", {"Frame2(1)", "Frame1", "Text2"}, "column");
    }

    // Compares each control with the one before it in the list, in window coordinates.
    void layout()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, arrangement);
        MainWindowHarness h;
        std::vector<QWidget *> widgets;
        for (const QString &name : names) {
            auto *w = h.window->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            widgets.push_back(w);
        }
        // Mapping to the window lets controls with different parents be compared, such as those in
        // Frame2(1) and those in Frame1.
        const auto at = [&](QWidget *w) { return QRect(w->mapTo(h.window.get(), QPoint()), w->size()); };
        for (size_t k = 1; k < widgets.size(); ++k) {
            const QRect before = at(widgets[k - 1]);
            const QRect here = at(widgets[k]);
            const QString pair = names[qsizetype(k - 1)] + QStringLiteral(" / ") + names[qsizetype(k)];
            if (arrangement == QLatin1String("row")) {
                // right() is the last pixel column, so the next control's left edge may equal it:
                // neighbours may touch or share one pixel.
                QVERIFY2(here.left() >= before.right(), qPrintable(pair + QStringLiteral(": not left to right")));
                // The two vertical spans overlap, so the two controls stand on one line.
                QVERIFY2(here.top() <= before.bottom() && here.bottom() >= before.top(),
                         qPrintable(pair + QStringLiteral(": not on one line")));
            } else if (arrangement == QLatin1String("stack")) {
                QVERIFY2(here.top() >= before.bottom(), qPrintable(pair + QStringLiteral(": not top to bottom")));
            } else {
                QVERIFY2(here.top() >= before.bottom(), qPrintable(pair + QStringLiteral(": not top to bottom")));
                // Left edges within 2 pixels of each other count as the same column.
                QVERIFY2(std::abs(here.left() - before.left()) <= 2,
                         qPrintable(pair + QStringLiteral(": not in one column")));
            }
        }
    }

    // Every control inside its parent and the window (the two pages are the
    // window's background, cut by its edge), and clear of its siblings, to
    // an edge pixel the description's places share.
    void layoutInsideAndApart()
    {
        MainWindowHarness h;
        const QRect window(QPoint(), h.window->size());
        QList<QWidget *> placed;
        for (QWidget *w : h.window->findChildren<QWidget *>()) {
            // Skips unnamed widgets, widgets whose parent is unnamed (the inner parts of composite
            // widgets), windows such as menus, scroll bars, and viewports inside scroll areas.
            if (w->objectName().isEmpty() || !w->parentWidget() || w->parentWidget()->objectName().isEmpty()
                || w->isWindow() || w->inherits("QScrollBar") || w->parentWidget()->inherits("QAbstractScrollArea"))
                continue;
            placed << w;
            // The two pages sit directly on the window and are skipped by the containment checks.
            // They still take part in the overlap check below.
            if (w->parentWidget() == h.window.get())
                continue;
            const QRect inWindow(w->mapTo(h.window.get(), QPoint()), w->size());
            // One pixel of slack on each side allows for the edge pixel shared with the parent.
            QVERIFY2(QRect(QPoint(), w->parentWidget()->size()).adjusted(-1, -1, 1, 1).contains(w->geometry()),
                     qPrintable(w->objectName() + QStringLiteral(" outside ") + w->parentWidget()->objectName()));
            QVERIFY2(window.adjusted(-1, -1, 1, 1).contains(inWindow),
                     qPrintable(w->objectName() + QStringLiteral(" outside the window")));
        }
        // At least 30 controls must remain, so the filter above cannot pass by dropping nearly
        // everything.
        QVERIFY(placed.size() >= 30);
        // A label's place may run under its neighbour where its text does not.
        const auto drawn = [](QWidget *w) {
            auto *label = qobject_cast<QLabel *>(w);
            if (!label)
                return w->geometry();
            // The label's text is measured and aligned within its contents, as the label draws it,
            // and then clipped to the label.
            const QSize text = label->fontMetrics().size(0, label->text());
            return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, label->contentsRect())
                .translated(label->pos())
                .intersected(label->geometry());
        };
        for (QWidget *a : placed)
            for (QWidget *b : placed) {
                const QRect common = drawn(a).intersected(drawn(b));
                // a >= b visits each pair once and skips a widget paired with itself. Only
                // siblings are compared. An overlap at most one pixel wide or high is allowed.
                if (a >= b || a->parentWidget() != b->parentWidget() || common.width() <= 1 || common.height() <= 1)
                    continue;
                // A hidden widget and a shown one lie on different pages, which are never shown
                // together.
                if (a->isHidden() != b->isHidden()) // pages shown one at a time
                    continue;
                const QStringList pair{a->objectName(), b->objectName()};
                QFAIL(qPrintable(pair.join(QStringLiteral(" over "))));
            }
    }

    // Both control rows and their two display boxes are pink, the texts are blue, and each font
    // family and style is as described. The window's own font serves every child that does not set
    // one.
    void coloursAndFonts()
    {
        MainWindowHarness h;
        const frmTrueControls &ui = h.window->ui;
        const QColor pink(255, 192, 255), blue(0, 0, 255);
        for (QWidget *bar : {static_cast<QWidget *>(ui.Frame2), static_cast<QWidget *>(ui.Frame1),
                             static_cast<QWidget *>(ui.IsDisEng), static_cast<QWidget *>(ui.IsDisChn)})
            QCOMPARE(bar->palette().color(QPalette::Window), pink);
        QCOMPARE(ui.Text2->palette().color(QPalette::Base), pink);
        QCOMPARE(ui.Text2->palette().color(QPalette::Text), blue);
        for (QLabel *l : {ui.Label3, ui.Label2, ui.lb})
            QCOMPARE(l->palette().color(QPalette::WindowText), blue);
        QCOMPARE(ui.Text1[0]->palette().color(QPalette::Base), pink);
        QCOMPARE(ui.Text1[1]->alignment(), Qt::AlignCenter);

        QCOMPARE(h.window->font().family(), QStringLiteral("宋体"));
        QVERIFY(h.window->font().bold());
        QCOMPARE(ui.Label4->font().family(), QStringLiteral("Comic Sans MS"));
        QCOMPARE(ui.Label4->font().pointSizeF(), 7.5);
        QCOMPARE(ui.IsDisEng->font().family(), QStringLiteral("仿宋_GB2312"));
        QCOMPARE(ui.Text1[0]->font().family(), QStringLiteral("Times New Roman"));
        QVERIFY(ui.Text1[0]->font().bold());
    }

    // Each text must be drawn with real glyphs in the font its control uses. The test fails on a
    // machine whose fonts, and their fallbacks, lack the characters.
    void chineseRendersAsCharacters()
    {
        MainWindowHarness h;
        const frmTrueControls &ui = h.window->ui;
        QVERIFY(rendersWithoutBoxes(h.window->ui.Label3->text(), ui.Label3->font()));
        QVERIFY(rendersWithoutBoxes(ui.Label2->text(), ui.Label2->font()));
        QVERIFY(rendersWithoutBoxes(ui.IsDisEng->text(), ui.IsDisEng->font()));
        // The combo box's text here is its placeholder, because no item is chosen.
        QVERIFY(rendersWithoutBoxes(QStringLiteral("选择播放的内容"), ui.Combo1->font()));
        QVERIFY(rendersWithoutBoxes(QStringLiteral("正在播放语音的文本"), ui.Text2->font()));
    }

    void listColumns()
    {
        MainWindowHarness h;
        // The list shows the window's sentence list model in six columns.
        QTreeView *list = h.window->ui.ListView1;
        QCOMPARE(list->model(), &h.window->sentenceList());
        QHeaderView *header = list->header();
        QCOMPARE(header->count(), 6);
        // Columns 3 to 5 are each exactly one pixel wide.
        for (int c = 3; c < 6; ++c)
            QCOMPARE(header->sectionSize(c), 1);
        QVERIFY(header->sectionSize(0) >= list->width() / 15);
        // Column 0 is wider than the digits 32767 in the list's font, and at least a fifteenth of
        // the list's width.
        QVERIFY(header->sectionSize(0) > list->fontMetrics().horizontalAdvance(QStringLiteral("32767")));
        // Chinese and English share the rest one to two.
        QVERIFY(qAbs(2 * header->sectionSize(1) - header->sectionSize(2)) <= 2);
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序"));
    }

    // The columns fit what the list shows of its rows: no sideways scrolling,
    // empty or full, and nothing under the vertical scroll bar.
    void listColumnsFitTheView_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("a few") << 3;
        QTest::newRow("more than it shows") << 60;
    }

    void listColumnsFitTheView()
    {
        QFETCH(int, rows);
        MainWindowHarness h;
        std::vector<SentenceRow> added;
        for (int k = 1; k <= rows; ++k)
            added.push_back({QString::number(k),
                             QStringLiteral("你和你的家人好吗？ %1").arg(k),
                             QStringLiteral("How are you and your family?"),
                             QStringLiteral("900"),
                             k * 100,
                             {}});
        // The rows are added before the window is shown, so the first layout already sees them.
        h.window->sentenceList().append(std::move(added));
        QVERIFY(h.showActive());
        // The list lives on the setup page, and showing the page gives it its real size.
        h.window->showSetupPage();
        QTreeView *list = h.window->ui.ListView1;
        // Only the 60-row case is taller than the view, so only then is the vertical scroll bar
        // shown.
        QTRY_COMPARE(list->verticalScrollBar()->isVisible(), rows == 60);
        QHeaderView *header = list->header();
        // The last column's right edge must equal the viewport's width exactly, with no gap and no
        // overflow. QTRY waits while the header settles after layout.
        QTRY_COMPARE(header->sectionViewportPosition(5) + header->sectionSize(5), list->viewport()->width());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        if (rows > 0) {
            // The whole English sentence is in view, its question mark too.
            const QRect english = list->visualRect(list->model()->index(0, SentenceList::English));
            QVERIFY(english.right() < list->viewport()->width());
            QVERIFY(list->fontMetrics().horizontalAdvance(QStringLiteral("How are you and your family?"))
                    < english.width());
        }
    }

    void menu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inMenu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");

        // keys defaults to an empty sequence, for an action with no shortcut.
        const auto row = [](const char *name, const char *menu, const char *caption, QKeySequence keys = {}) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(menu) << QString::fromUtf8(caption)
                                << keys;
        };
        row("mnuHelp", "mnuMain", "系统帮助(&H)", QKeySequence(Qt::Key_F1));
        row("mnuAbout", "mnuMain", "关于软件(&A)", QKeySequence(Qt::CTRL | Qt::Key_F1));
        row("mnuOral", "mnuMain", "口语知识(&K)", QKeySequence(Qt::CTRL | Qt::Key_F2));
        row("mnuText", "mnuMain", "查看文本(&T)");
        row("mnuMaterial", "mnuMain", "播放范围(&P)");
        row("mnuRecSet", "mnuMain", "录音控制(&R)");
        row("mnuOnTop", "mnuMain", "总在最前(&O)", QKeySequence(Qt::CTRL | Qt::Key_F3));
        row("mnuFeedBack", "mnuMain", "问题反馈(&F)", QKeySequence(Qt::CTRL | Qt::Key_F6));
        row("mnuPractice", "mnuMain", "练习窗口(&L)");
        row("mnuExit", "mnuMain", "退出系统(&X)", QKeySequence(Qt::CTRL | Qt::Key_F7));
        row("mnuTxt(0)", "mnuText", "英语900句(&9)");
        row("mnuTxt(1)", "mnuText", "每日一句(&3)");
        row("mnuTxt(2)", "mnuText", "生 句 本(&N)");
        row("mnu900", "mnuMaterial", "英语900句(&9)");
        row("mnu365", "mnuMaterial", "每日一句(&3)");
        row("mnuBook", "mnuMaterial", "生 句 本(&N)");
        row("mnuSetup", "mnuMaterial", "点\u3000\u3000播(&D)");
        row("mnuNewRec", "mnuRecSet", "新建录音(&N)", QKeySequence(Qt::CTRL | Qt::Key_N));
        row("mnuOpenRec", "mnuRecSet", "打开录音(&O)", QKeySequence(Qt::CTRL | Qt::Key_O));
        row("mnuSaveRec", "mnuRecSet", "保存录音(&S)", QKeySequence(Qt::CTRL | Qt::Key_S));
        row("mnuSaveRecAs", "mnuRecSet", "另 存 为(&A)", QKeySequence(Qt::CTRL | Qt::Key_A));
        row("mnuCloseRec", "mnuRecSet", "关闭录音(&C)", QKeySequence(Qt::CTRL | Qt::Key_W));
    }

    // Finds the action by its name among the named menu's own actions, then checks its caption,
    // its shortcut and that it starts unchecked.
    void menu()
    {
        QFETCH(QString, name);
        QFETCH(QString, inMenu);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        MainWindowHarness h;
        auto *owner = h.window->findChild<QMenu *>(inMenu);
        QVERIFY(owner);
        QAction *found = nullptr;
        for (QAction *a : owner->actions())
            if (a->objectName() == name)
                found = a;
        QVERIFY2(found, qPrintable(name));
        QCOMPARE(found->text(), caption);
        QCOMPARE(found->shortcut(), shortcut);
        QVERIFY(!found->isChecked());
        // Shortcuts work without the menu: the window holds every such action.
        QCOMPARE(h.window->actions().contains(found), !shortcut.isEmpty());
    }

    // A separator is recorded with "-" after its name, so "mnuNot-" is the separator between
    // mnuRecSet and mnuOnTop.
    void menuOrder()
    {
        MainWindowHarness h;
        QStringList names;
        for (QAction *a : h.window->menu().mnuMain->actions())
            names << a->objectName() + (a->isSeparator() ? QStringLiteral("-") : QString());
        QCOMPARE(names, QStringList({"mnuHelp", "mnuAbout", "mnuOral", "mnuText", "mnuMaterial", "mnuRecSet", "mnuNot-",
                                     "mnuOnTop", "mnuFeedBack", "mnuPractice", "mnuExit"}));
        QCOMPARE(h.window->menu().mnuMain->title(), QStringLiteral("主菜单"));
        QVERIFY(h.window->menu().mnuOnTop->isCheckable());
    }

    void menuOpensAtMousePointer()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        // The point lies inside the available area, away from its centre, so the menu cannot land
        // there by any default placement.
        const QPoint pointer = h.window->screen()->availableGeometry().center() - QPoint(50, 40);
        QCursor::setPos(pointer);
        h.window->ui.Command1[0]->click();
        QMenu *menu = h.window->menu().mnuMain;
        QTRY_VERIFY(menu->isVisible());
        // The menu's top-left corner is exactly at the pointer.
        QCOMPARE(menu->pos(), pointer);
        menu->close();
    }

    void minimiseButton()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        h.window->showSetupPage();
        // Command1[1] minimises the window.
        h.window->ui.Command1[1]->click();
        QTRY_VERIFY(h.window->isMinimized());
        h.window->showNormal();
        QVERIFY(!h.window->ui.fraSetup->isHidden()); // the page survives
    }

    // Turning on-top on and then off changes the window's flags. Each time the window must stay
    // visible and frameless, keep its geometry and keep showing the setup page.
    void alwaysOnTopTwice()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        h.window->move(123, 77);
        h.window->showSetupPage();
        const QRect before = h.window->geometry();
        QAction *onTop = h.window->menu().mnuOnTop;

        h.window->mnuOnTop_Click();
        QVERIFY(onTop->isChecked());
        QVERIFY(h.window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(h.window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.window->geometry(), before);
        QVERIFY(!h.window->ui.fraSetup->isHidden());
        // The main page stays hidden, because the setup page was showing before.
        QVERIFY(h.window->ui.fraMain->isHidden());

        h.window->mnuOnTop_Click();
        QVERIFY(!onTop->isChecked());
        QVERIFY(!(h.window->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.window->geometry(), before);
        QVERIFY(!h.window->ui.fraSetup->isHidden());
    }

    // The recording slider counts milliseconds: a click beside its handle
    // moves it by a second, and says so to whoever follows its actions.
    void recordingSliderClickMovesASecond()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        QSlider *sl = h.window->ui.sl;
        // A range of 0 to 20000 milliseconds. Pressing and releasing at once leaves the slider no
        // time to repeat its step.
        sl->setRange(0, 20000);
        QSignalSpy actions(sl, &QSlider::actionTriggered);
        // Five pixels from the right end, far from the handle at value 0, so the click is a step
        // towards that end and not a drag.
        QTest::mousePress(sl, Qt::LeftButton, {}, QPoint(sl->width() - 5, sl->height() / 2));
        QTest::mouseRelease(sl, Qt::LeftButton, {}, QPoint(sl->width() - 5, sl->height() / 2));
        // One action and a value of 1000 mean a single step of one second.
        QCOMPARE(actions.count(), 1);
        QCOMPARE(sl->value(), 1000);
    }

    void shortcutsActWhileMenuClosed()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        QVERIFY(!h.window->menu().mnuMain->isVisible());
        // Ctrl+F3 is mnuOnTop's shortcut, and it works while the menu is closed.
        QTest::keyClick(h.window.get(), Qt::Key_F3, Qt::ControlModifier);
        QVERIFY(h.window->menu().mnuOnTop->isChecked());
        QVERIFY(h.window->windowFlags() & Qt::WindowStaysOnTopHint);

        // A text box with the focus does not swallow a menu shortcut (Ctrl+A
        // would otherwise select all).
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.window->ui.Text2->setFocus();
        QSignalSpy saveAs(h.window->menu().mnuSaveRecAs, &QAction::triggered);
        // Ctrl+A is the save-as shortcut.
        QTest::keyClick(h.window->ui.Text2, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(saveAs.count(), 1);
        // Other keys still reach the box.
        QSignalSpy newRec(h.window->menu().mnuNewRec, &QAction::triggered);
        // Ctrl+C matches no menu shortcut, so no action fires; the spy would catch a stray trigger
        // of mnuNewRec.
        QTest::keyClick(h.window->ui.Text2, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(newRec.count(), 0);
    }

    // Dragging the title label with the left button held moves the window by the pointer's
    // movement, here 30 by 20 pixels.
    void dragByTitleLine()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        h.window->move(100, 100);
        const QPoint start = h.window->pos();
        QLabel *title = h.window->ui.Label3;
        const QPoint grip(20, 5);
        // The events are sent straight to the label, with global positions, as a press, a move and
        // a release with the button held.
        auto press = mouse(QEvent::MouseButtonPress, title, grip, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(title, &press);
        auto move = mouse(QEvent::MouseMove, title, grip + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
        QApplication::sendEvent(title, &move);
        auto release = mouse(QEvent::MouseButtonRelease, title, grip + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(title, &release);
        QCOMPARE(h.window->pos(), start + QPoint(30, 20));
        // Moving without a held button does nothing.
        auto idle = mouse(QEvent::MouseMove, title, grip + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
        QApplication::sendEvent(title, &idle);
        QCOMPARE(h.window->pos(), start + QPoint(30, 20));
    }

    // Any button held down gives the pressed border, but only a left click emits clicked. The
    // border goes when the button is released.
    void pressedLook()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        PictureButton *play = h.window->ui.Image2[0];
        QSignalSpy clicks(play, &PictureButton::clicked);
        QTest::mousePress(play, Qt::RightButton);
        QVERIFY(play->hasBorder());
        QTest::mouseRelease(play, Qt::RightButton);
        QVERIFY(!play->hasBorder());
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(!play->hasBorder());
        QCOMPARE(clicks.count(), 1);
    }

    // Keyboard and screen reader: every picture and caption button is a
    // named button that Tab reaches and Space presses.
    void buttonsReachableAndNamed()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        // The window opens with the focus on the player, not on its menu button.
        QCOMPARE(QApplication::focusWidget(), h.window->ui.Image2[0]);
        // The main page's buttons are the Image2 picture buttons and the Command1 caption buttons.
        // The Image1 buttons live on the setup page and are checked only for focus and naming.
        QList<QAbstractButton *> mainPage(h.window->ui.Image2.begin(), h.window->ui.Image2.end());
        for (QPushButton *b : h.window->ui.Command1)
            mainPage << b;
        QList<QAbstractButton *> all = mainPage;
        for (PictureButton *b : h.window->ui.Image1)
            all << b;
        for (QAbstractButton *b : all) {
            const QString name = b->objectName();
            QVERIFY2(b->focusPolicy() & Qt::TabFocus, qPrintable(name));
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(b);
            QVERIFY2(reader, qPrintable(name));
            QCOMPARE(reader->role(), QAccessible::Button);
            QVERIFY(!b->toolTip().isEmpty());
            // The screen reader's name for each button is its tool tip.
            QCOMPARE(reader->text(QAccessible::Name), b->toolTip());
        }

        // Tab walks through every button of the main page.
        QSet<QWidget *> reached;
        h.window->ui.Image2[0]->setFocus();
        // At most 40 Tabs, stopping if the focus is lost. The cap ends the loop even if the Tab
        // order runs round the page.
        for (int n = 0; n < 40 && QApplication::focusWidget(); ++n) {
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QAbstractButton *b : mainPage)
            QVERIFY2(reached.contains(b), qPrintable(b->objectName()));

        // Space presses the focused picture button once, with the pressed look
        // while it is held.
        for (PictureButton *b : h.window->ui.Image2) {
            QSignalSpy clicks(b, &PictureButton::clicked);
            b->setFocus();
            QTest::keyPress(b, Qt::Key_Space);
            QVERIFY(b->hasBorder());
            QTest::keyRelease(b, Qt::Key_Space);
            QVERIFY(!b->hasBorder());
            QCOMPARE(clicks.count(), 1);
        }
    }

    // The Menu key and Shift+F10 both open the main menu.
    void popUpMenuFromKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::addRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void popUpMenuFromKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainWindowHarness h;
        QVERIFY(h.showActive());
        QMenu *menu = h.window->menu().mnuMain;
        // Wherever the focus is on the main page, a text box included.
        for (QWidget *focus :
             {static_cast<QWidget *>(h.window->ui.Image2[3]), static_cast<QWidget *>(h.window->ui.Text2)}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY2(menu->isVisible(), qPrintable(focus->objectName()));
            // The first action is active at once, so the arrow keys and Enter work straight away.
            QCOMPARE(menu->activeAction(), menu->actions().first());
            menu->hide();
            QTRY_VERIFY(!menu->isVisible());
        }
    }

    // mnuSetup shows the setup page in place of the main page, and Image1[2] goes back without
    // ending the program.
    void setupPageAndBack()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        h.window->menu().mnuSetup->trigger();
        QVERIFY(h.window->ui.fraMain->isHidden());
        QVERIFY(!h.window->ui.fraSetup->isHidden());
        // The caption button's own flag is not hidden, but the button is not visible while its
        // page is hidden.
        QVERIFY(!h.window->ui.Command1[2]->isVisible()); // caption buttons go with the main page
        QTest::mouseClick(h.window->ui.Image1[2], Qt::LeftButton);
        QVERIFY(!h.window->ui.fraMain->isHidden());
        QVERIFY(h.window->ui.fraSetup->isHidden());
        QCOMPARE(h.endCalls, 0);
    }

    // Combo1Text gives the placeholder while no item is chosen, and the chosen item's text
    // otherwise.
    void combo1TextAndLabel2DoubleClick()
    {
        MainWindowHarness h;
        QCOMPARE(h.window->Combo1Text(), QStringLiteral("选择播放的内容"));
        h.window->ui.Combo1->setCurrentIndex(1);
        QCOMPARE(h.window->Combo1Text(), QStringLiteral("每日英语"));

        QVERIFY(h.showActive());
        QSignalSpy prompt(h.window.get(), &frmTrue::Label2DoubleClick);
        QTest::mouseDClick(h.window->ui.Label2, Qt::LeftButton);
        // A double click emits Label2DoubleClick once, and a single click emits nothing more.
        QCOMPARE(prompt.count(), 1);
        QTest::mouseClick(h.window->ui.Label2, Qt::LeftButton);
        QCOMPARE(prompt.count(), 1);
    }

    void text2ShowsLineFeeds()
    {
        MainWindowHarness h;
        // A CR LF pair becomes a single line break, so the text has two blocks.
        h.window->setText2(QStringLiteral("\r\n          你并没有打开或者播放文件啊!"));
        QCOMPARE(h.window->ui.Text2->toPlainText(), QStringLiteral("\n          你并没有打开或者播放文件啊!"));
        QCOMPARE(h.window->ui.Text2->document()->blockCount(), 2);
    }

    // setRecorderBar puts the given widget in the MM placeholder's place, with the same parent,
    // geometry, name and tool tip. The old placeholder is gone, so only one MM remains.
    void recorderBarTakesThePlaceholder()
    {
        MainWindowHarness h;
        const QRect place = h.window->ui.MM->geometry();
        auto *bar = new QWidget;
        h.window->setRecorderBar(bar);
        QCOMPARE(h.window->ui.MM, bar);
        QCOMPARE(bar->parentWidget(), h.window->ui.Frame1);
        QCOMPARE(bar->geometry(), place);
        QCOMPARE(bar->objectName(), QStringLiteral("MM"));
        QCOMPARE(bar->toolTip(), QStringLiteral("录音控制"));
        QCOMPARE(h.window->findChildren<QWidget *>("MM").size(), 1);
    }

    void loadSequenceOrder()
    {
        // Passing false leaves the window unloaded, so the first load() below is the one that runs
        // the hooks.
        MainWindowHarness h(false);
        h.writeFile("settings.ini", "[Main]\nAudioFile=2\nCurRecord=17\nendRec(0)=4\nendRec(1)=5\n"
                                    "endRec(2)=6\n");
        frmTrue &w = *h.window;
        SavedSettings applied;
        w.hooks.PrepareRecorder = [&] {
            h.events << "recorder";
            // The title line is already set, the list's columns not yet.
            QCOMPARE(w.ui.Label3->text(), h.folder.app.AppTitle);
            QVERIFY(w.ui.ListView1->model() == nullptr);
            // The exception costs only the recorder step: the settings step and the initial-values
            // step still run after it.
            throw std::runtime_error("no recording file"); // costs only this step
        };
        w.hooks.ApplySettings = [&](const SavedSettings &s) {
            h.events << "settings";
            applied = s;
            QCOMPARE(w.ui.Combo1->count(), 3);
            QVERIFY(w.ui.ListView1->model() != nullptr);
        };
        w.hooks.InitialValues = [&] { h.events << "initial"; };
        w.load();
        // A second load runs no hook, so each hook appears once in the list of events.
        w.load(); // once only
        QCOMPARE(h.events, QStringList({"recorder", "settings", "initial"}));
        // The settings applied are those read from the file written above.
        QCOMPARE(applied, (SavedSettings{2, 17, {4, 5, 6}}));
        QCOMPARE(w.loadedSettings(), applied);
        // The height is 3375 twips, and the setup page stays hidden.
        QCOMPARE(w.height(), twips(3375));
        QVERIFY(w.ui.fraSetup->isHidden());
    }

    // Four ways out: the caption X button, the menu item, its Ctrl+F7 shortcut and the setup
    // page's close button.
    void exitPathsSave_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("X") << "X";
        QTest::newRow("mnuExit") << "mnuExit";
        QTest::newRow("mnuExit shortcut") << "Ctrl+F7";
        QTest::newRow("close button of the on-demand page") << "Image1(1)";
    }

    void exitPathsSave()
    {
        QFETCH(QString, path);
        MainWindowHarness h;
        QVERIFY(h.showActive());
        frmTrue &w = *h.window;
        w.hooks.CloseRecorder = [&] { h.events << "close recorder"; };
        w.hooks.CollectSettings = [&] {
            h.events << "collect";
            return SavedSettings{1, 42, {7, 8, 9}};
        };
        QStringList atEnd;
        // Reads the settings file as the end hook runs, to show that saving is done before the
        // end.
        w.hooks.EndProgram = [&] {
            h.events << "end";
            atEnd = storedSettings(h.iniPath());
            ++h.endCalls;
        };

        if (path == "X") {
            QTest::mouseClick(w.ui.Command1[2], Qt::LeftButton);
        } else if (path == "mnuExit") {
            w.menu().mnuExit->trigger();
        } else if (path == "Ctrl+F7") {
            QTest::keyClick(&w, Qt::Key_F7, Qt::ControlModifier);
        } else {
            w.showSetupPage();
            QTest::mouseClick(w.ui.Image1[1], Qt::LeftButton);
        }
        // The recorder is closed first, then the settings are collected, then the program ends.
        QCOMPARE(h.events, QStringList({"close recorder", "collect", "end"}));
        const QStringList saved{"AudioFile=1", "CurRecord=42", "endRec(0)=7", "endRec(1)=8", "endRec(2)=9"};
        QCOMPARE(atEnd, saved); // saved before the program ends
        QVERIFY(!w.isVisible());
        // A second close runs no hook again, so the end hook counts 1 in all.
        w.close(); // a second close runs nothing again
        QCOMPARE(h.endCalls, 1);
    }

    // The recorder throws as it closes. Closing still writes the settings and ends the program
    // once. The values written are those loaded at start-up, the defaults here, because no
    // settings file was written.
    void closingSavesDespiteFailingRecorder()
    {
        MainWindowHarness h;
        h.window->hooks.CloseRecorder = [] { throw std::runtime_error("device gone"); };
        h.window->close();
        // Nothing collected: the values loaded at start-up (the defaults) go back.
        QCOMPARE(storedSettings(h.iniPath()),
                 QStringList({"AudioFile=3", "CurRecord=1", "endRec(0)=1", "endRec(1)=1", "endRec(2)=1"}));
        QCOMPARE(h.endCalls, 1);
    }
};

QTEST_MAIN(TestFrmTrue)
#include "tst_frmtrue.moc"
