// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The two pages of the main window, control by control as the design
// places them (positions and sizes in twips).
#include "ui/frmtrue.h"

#include "ui/look.h"
#include "ui/picturebutton.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeView>

namespace orvalen {

namespace {

// Builds the object names that control-array members carry: indexed("Image2", 3) gives
// "Image2(3)", so each element can be found by its design name with the index.
QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Gives a new widget its name and geometry, and a tooltip only when one is given. It returns the
// same pointer, still typed as W, so callers can keep using it without a cast.
template<typename W>
W *place(W *w, const QString &name, const QRect &geometry, const QString &toolTip = {})
{
    w->setObjectName(name);
    w->setGeometry(geometry);
    if (!toolTip.isEmpty())
        w->setToolTip(toolTip);
    return w;
}

// Frames have no border of their own; their colour comes from setBackground. Both pages and both
// bars are made here.
QFrame *makeFrame(QWidget *parent, const QString &name, const QRect &geometry, const QColor &colour)
{
    auto *f = place(new QFrame(parent), name, geometry);
    f->setFrameShape(QFrame::NoFrame);
    setBackground(f, colour);
    return f;
}

// A label without background, its text at the top as in the design.
QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry, const QString &text,
                  Qt::Alignment horizontal = Qt::AlignLeft)
{
    auto *l = place(new QLabel(text, parent), name, geometry);
    l->setAlignment(horizontal | Qt::AlignTop);
    return l;
}

// The sliders are only 135 twips high: a thin groove and a small handle fit.
const char kThinSlider[] = "QSlider { background: transparent; }"
                           "QSlider::groove:horizontal { height: 3px; margin: 0 3px;"
                           " background: #8080c0; border-radius: 1px; }"
                           "QSlider::handle:horizontal { width: 7px; margin: -3px -3px;"
                           " background: #3040a0; border-radius: 2px; }";

// Every slider shares the thin-groove stylesheet above, so it fits the 135-twip height.
QSlider *makeSlider(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *s = place(new QSlider(Qt::Horizontal, parent), name, geometry);
    s->setStyleSheet(QLatin1String(kThinSlider));
    return s;
}

// Each check box starts ticked and is drawn on pink in the design font.
QCheckBox *makeCheck(QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *c = place(new QCheckBox(text, parent), name, geometry);
    setBackground(c, kPink);
    c->setFont(designFont(QStringLiteral("仿宋_GB2312"), 9));
    c->setChecked(true);
    return c;
}

PictureButton *makePicture(QWidget *parent, const QString &name, const QRect &geometry, const QString &picture,
                           const QString &toolTip)
{
    return place(new PictureButton(picture, parent), name, geometry, toolTip);
}

} // namespace

void frmTrue::buildMainPage()
{
    // fraMain sits at (0,0). buildSetupPage puts fraSetup over the same area, and showMainPage and
    // showSetupPage keep only one of them visible.
    ui.fraMain = makeFrame(this, QStringLiteral("fraMain"), twipsRect(0, 0, 7215, 3375), kLightBlue);
    QFrame *page = ui.fraMain;

    // Label4 starts with no text.
    ui.Label4 = makeLabel(page, QStringLiteral("Label4"), twipsRect(160, 100, 735, 255), {});
    ui.Label4->setToolTip(QStringLiteral("播放时间"));
    ui.Label4->setFont(designFont(QStringLiteral("Comic Sans MS"), 7.5));
    setTextColour(ui.Label4, Qt::black);

    // The event filter on the title line is what lets eventFilter drag the borderless window.
    // load() puts the application title here.
    ui.Label3 = makeLabel(page, QStringLiteral("Label3"), twipsRect(1005, 75, 5055, 255), {}, Qt::AlignHCenter);
    setTextColour(ui.Label3, kBlue);
    ui.Label3->installEventFilter(this);

    buildPlayerBar();
    buildRecorderBar();

    // load() sets the window height to Text2's bottom plus 120 twips: 1080 + 2175 + 120 = 3375
    // twips, the height of fraMain.
    ui.Text2 = place(new QPlainTextEdit(page), QStringLiteral("Text2"), twipsRect(60, 1080, 6975, 2175),
                     QStringLiteral("正在播放语音的文本"));
    ui.Text2->setReadOnly(true);
    // With the horizontal bar off, long sentences wrap at the box's width instead of scrolling
    // sideways.
    ui.Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui.Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.Text2->setFont(designFont(QStringLiteral("宋体"), 9, true));
    setFieldColours(ui.Text2, kPink, kBlue);
    // With the filter, the Menu key and the menu's shortcuts reach the program's menu before the
    // text box's own handling.
    ui.Text2->installEventFilter(this);

    // Made last, so they come last in the Tab order: the window opens with
    // the focus on the player's first button, not on the menu button.
    const struct {
        int left;
        const char *text;
        const char *tip;
    } captionButtons[] = {{6360, "M", "主菜单"}, {6600, "_", "最小化"}, {6840, "X", "退出"}};
    // Buttons start at 6360, 6600 and 6840, 240 twips apart. Each is 250 wide, so neighbours
    // overlap by 10 twips. Command1_Click maps index 0 to the pop-up menu, 1 to minimize and 2 to
    // close.
    for (int i = 0; i < 3; ++i) {
        auto *b = place(new QPushButton(QString::fromUtf8(captionButtons[i].text), page), indexed("Command1", i),
                        twipsRect(captionButtons[i].left, 20, 250, 250), QString::fromUtf8(captionButtons[i].tip));
        // Tab reaches them; a screen reader names them by their tooltip, not "M".
        b->setFocusPolicy(Qt::TabFocus);
        b->setAccessibleName(b->toolTip());
        // A flat pink face; the 250-twip square leaves no room for a style's margins.
        b->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255,192,255); color: black;"
                                        " border: 1px solid #8060a0; padding: 0; }"
                                        "QPushButton:pressed { background: rgb(230,160,230); }"
                                        "QPushButton:focus { border: 1px dotted black; }"));
        // i is captured by value, so each button passes its own index rather than the loop's last
        // one.
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        ui.Command1[std::size_t(i)] = b;
    }
}

void frmTrue::buildPlayerBar()
{
    // The name keeps the design index "(1)" although frmTrueControls holds only this one Frame2.
    ui.Frame2 = makeFrame(ui.fraMain, QStringLiteral("Frame2(1)"), twipsRect(80, 320, 6975, 345), kPink);
    QFrame *bar = ui.Frame2;

    ui.Label2 = makeLabel(bar, QStringLiteral("Label2"), twipsRect(80, 100, 735, 255), QStringLiteral("播放控制"));
    ui.Label2->setToolTip(QStringLiteral("播放时间"));
    ui.Label2->setFont(designFont(QStringLiteral("宋体"), 7.5));
    setTextColour(ui.Label2, kBlue);
    // Labels have no double-click signal. eventFilter turns a double-click here into
    // Label2DoubleClick.
    ui.Label2->installEventFilter(this);

    const struct {
        const char *picture;
        const char *tip;
    } transport[] = {{"play", "播放"},   {"pause", "暂停"},      {"stop", "停止"},
                     {"next", "下一句"}, {"previous", "前一句"}, {"first", "第一句"}};
    // Button i starts at 840 + 360 × i twips. i = 5 starts at 2640 and ends at 2880, short of the
    // slider at 3000.
    for (int i = 0; i < 6; ++i)
        ui.Image2[std::size_t(i)] =
            makePicture(bar, indexed("Image2", i), twipsRect(840 + 360 * i, 75, 240, 240),
                        QLatin1String(transport[i].picture), QString::fromUtf8(transport[i].tip));

    ui.Slider2 = makeSlider(bar, QStringLiteral("Slider2"), twipsRect(3000, 120, 2445, 135));
    ui.IsDisEng =
        makeCheck(bar, QStringLiteral("IsDisEng"), twipsRect(5520, 80, 1050, 255), QStringLiteral("显示英文"));
    // Image2 is split across two bars: 6 ends the player bar, 7 is made in buildRecorderBar.
    ui.Image2[6] = makePicture(bar, indexed("Image2", 6), twipsRect(6640, 60, 255, 255), QStringLiteral("notebook-add"),
                               QStringLiteral("保存到生句本"));
}

void frmTrue::buildRecorderBar()
{
    ui.Frame1 = makeFrame(ui.fraMain, QStringLiteral("Frame1"), twipsRect(80, 680, 6975, 345), kPink);
    QFrame *bar = ui.Frame1;

    ui.lb = makeLabel(bar, QStringLiteral("lb"), twipsRect(80, 100, 735, 255), QStringLiteral("录音控制"));
    ui.lb->setToolTip(QStringLiteral("录音时间"));
    ui.lb->setFont(designFont(QStringLiteral("宋体"), 7.5));
    setTextColour(ui.lb, kBlue);

    // A plain placeholder. setRecorderBar deletes it and gives the recorder's bar its geometry
    // and, if the bar has none, its tooltip.
    ui.MM = place(new QWidget(bar), QStringLiteral("MM"), twipsRect(840, 35, 1980, 300), QStringLiteral("录音控制"));
    ui.sl = makeSlider(bar, QStringLiteral("sl"), twipsRect(3000, 120, 2445, 135));
    // Its value is the recording's position in milliseconds: a click beside
    // the handle moves a second (the default step, 10 ms, moves nothing a
    // learner could hear).
    ui.sl->setPageStep(1000);
    // Arrow keys move 100 ms. The page step above makes a click beside the handle move 1000 ms.
    ui.sl->setSingleStep(100);
    ui.IsDisChn =
        makeCheck(bar, QStringLiteral("IsDisChn"), twipsRect(5520, 80, 1050, 255), QStringLiteral("显示中文"));
    ui.Image2[7] = makePicture(bar, indexed("Image2", 7), twipsRect(6640, 60, 300, 300),
                               QStringLiteral("notebook-remove"), QStringLiteral("从生句本中删除"));

    // This loop dereferences all eight Image2 entries. It runs only after buildPlayerBar has
    // filled 0–6 and 7 was just made. Calling the bars in the other order would reach null
    // entries.
    for (PictureButton *b : ui.Image2)
        b->setCursor(Qt::UpArrowCursor);
}

void frmTrue::buildSetupPage()
{
    // The setup page is created hidden, so the main page is what shows first.
    ui.fraSetup = makeFrame(this, QStringLiteral("fraSetup"), twipsRect(40, 0, 7215, 3375), kLightBlue);
    QFrame *page = ui.fraSetup;
    page->hide();

    ui.ListView1 = place(new QTreeView(page), QStringLiteral("ListView1"), twipsRect(75, 120, 6930, 2655),
                         QStringLiteral("单击播放"));
    ui.ListView1->setRootIsDecorated(false);
    ui.ListView1->setUniformRowHeights(true);
    ui.ListView1->setItemsExpandable(false);
    ui.ListView1->setAllColumnsShowFocus(true);
    ui.ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are selected whole and cannot be edited. The header's sections cannot be dragged, which
    // keeps the column order setUpListColumns sizes.
    ui.ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.ListView1->header()->setSectionsMovable(false);

    ui.Combo1 = place(new QComboBox(page), QStringLiteral("Combo1"), twipsRect(120, 2925, 2175, 300),
                      QStringLiteral("播放哪一个文件"));
    // Combo1Text returns this text while no entry is chosen. load() sets the index back to -1
    // after adding the entries, so the placeholder shows.
    ui.Combo1->setPlaceholderText(QStringLiteral("选择播放的内容"));
    setFieldColours(ui.Combo1, kPink, kBlue);

    ui.Label1[0] = makeLabel(page, indexed("Label1", 0), twipsRect(2520, 2985, 975, 375), QStringLiteral("播放范围"),
                             Qt::AlignRight);
    ui.Label1[0]->setToolTip(QStringLiteral("从哪一句开始,到哪一句结束"));
    // The colour is read from this window's palette once, at build time; later palette changes do
    // not reach it.
    setTextColour(ui.Label1[0], palette().color(QPalette::Highlight));
    ui.Label1[1] = makeLabel(page, indexed("Label1", 1), twipsRect(4320, 2985, 375, 375), QStringLiteral("到"));

    const struct {
        int left, width;
        const char *tip;
    } boxes[] = {{3600, 615, "从哪一句开始播放"}, {4560, 855, "播放到哪一句结束"}};
    for (int i = 0; i < 2; ++i) {
        auto *t = place(new QLineEdit(page), indexed("Text1", i), twipsRect(boxes[i].left, 2920, boxes[i].width, 330),
                        QString::fromUtf8(boxes[i].tip));
        t->setAlignment(Qt::AlignCenter);
        t->setFont(designFont(QStringLiteral("Times New Roman"), 9, true));
        setFieldColours(t, kPink, kBlue);
        // The same filter as Text2: the keyboard menu and the menu's shortcuts take priority over
        // the line edit's own.
        t->installEventFilter(this);
        ui.Text1[std::size_t(i)] = t;
    }

    ui.Image1[0] = makePicture(page, indexed("Image1", 0), twipsRect(5520, 2760, 480, 480),
                               QStringLiteral("range-play"), QStringLiteral("播放"));
    ui.Image1[1] = makePicture(page, indexed("Image1", 1), twipsRect(6600, 2880, 360, 360), QStringLiteral("close"),
                               QStringLiteral("关闭"));
    ui.Image1[2] = makePicture(page, indexed("Image1", 2), twipsRect(6000, 2880, 480, 480), QStringLiteral("back"),
                               QStringLiteral("返回"));
    for (int i = 0; i < 3; ++i) {
        // A set Image1Click hook takes all three indices, and the defaults below are then skipped.
        // Without it, 1 closes the window, which runs the closing sequence through closeEvent; 2
        // returns to the main page; and 0 does nothing.
        connect(ui.Image1[std::size_t(i)], &PictureButton::clicked, this, [this, i] {
            if (hooks.Image1Click) {
                hooks.Image1Click(i);
                return;
            }
            if (i == 1)
                close();
            else if (i == 2)
                showMainPage();
        });
    }
}

} // namespace orvalen
