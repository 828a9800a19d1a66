// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/frmabout.h"

#include "app/version.h"
#include "ui/clicklabel.h"
#include "ui/contact.h"
#include "ui/frmtrue.h"
#include "ui/icons.h"
#include "ui/look.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

namespace orvalen {

QString versionCaption(int major, int minor, int revision)
{
    // Minor and revision are joined with no separator: 2, 1, 5 gives "Ver2.15".
    return QStringLiteral("版本号 Ver%1.%2%3").arg(major).arg(minor).arg(revision);
}

namespace {

// A label that sizes itself to its text about the centre of its designed
// place, so a face wider than the design's is never clipped.
void fitAboutCentre(QLabel *label, const QRect &designed)
{
    const QSize need = label->sizeHint();
    QRect r = designed;
    // Grows but never shrinks, then recentres on the designed centre: a 100×20 place and a 130×18
    // hint give 130×20 about the same centre.
    if (need.width() > r.width())
        r.setWidth(need.width());
    if (need.height() > r.height())
        r.setHeight(need.height());
    r.moveCenter(designed.center());
    label->setGeometry(r);
}

QLabel *centredLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font);
    return l;
}

QPushButton *pinkButton(QWidget *parent, const QString &name, const QString &text, int top)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // The three buttons differ only in their top; left, width and height are shared, in twips.
    b->setGeometry(twipsRect(5760, top, 884, 319));
    b->setFont(designFont(QStringLiteral("新宋体"), 9));
    b->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255,192,255); color: black;"
                                    " border: 1px solid #8060a0; padding: 0; }"
                                    "QPushButton:pressed { background: rgb(230,160,230); }"
                                    "QPushButton:focus { border: 1px dotted black; }"));
    return b;
}

} // namespace

// A frameless top-level window with no parent, so it is not deleted with the main form, which it
// holds by reference.
frmAbout::frmAbout(frmTrue &main) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_main(main)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(appIcon());
    setBackground(this, kLightBlue);
    setFixedSize(twipsSize(6825, 3480));

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(twipsRect(120, 120, 2205, 3255));
    picture->setFrameShape(QFrame::Box);
    picture->setLineWidth(1);
    // The pixmap is asked for at the size inside the frame and at the screen's pixel ratio; scaled
    // contents keep it filling the label.
    picture->setPixmap(iconPixmap(QStringLiteral("about"), picture->contentsRect().size(), devicePixelRatioF()));
    picture->setScaledContents(true);

    auto *shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setGeometry(twipsRect(2400, 120, 4335, 3255));
    shape->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid white; background: transparent; }"));
    // It only draws a border; mouse events pass through it to whatever lies under it.
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Line1(0), white and 2 wide, lies under Line1(1), grey: an etched rule.
    const struct {
        const char *name;
        QRect place;
        QColor colour;
    } lines[] = {{"Line1(0)", QRect(twips(2520), twips(1800), twips(6600) - twips(2520), 2), Qt::white},
                 {"Line1(1)", QRect(twips(2490), twips(1800), twips(6600) - twips(2490), 1), QColor(128, 128, 128)}};
    for (const auto &line : lines) {
        auto *l = new QFrame(this);
        l->setObjectName(QLatin1String(line.name));
        l->setGeometry(line.place);
        setBackground(l, line.colour);
    }

    m_lblTitle = centredLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Orvalen"),
                              designFont(QStringLiteral("楷体_GB2312"), 18, true));
    setTextColour(m_lblTitle, QColor(255, 0, 0));
    // The title's text is fixed, so it is fitted now; the version is fitted in load, once its text
    // is set.
    fitAboutCentre(m_lblTitle, twipsRect(3030, 480, 3105, 360));

    m_lblVersion = centredLabel(this, QStringLiteral("lblVersion"), QStringLiteral("Version"),
                                designFont(QStringLiteral("仿宋_GB2312"), 9));
    setTextColour(m_lblVersion, Qt::black);

    const QString links[] = {QStringLiteral("email"), webSiteLabel()};
    const QRect linkPlaces[] = {twipsRect(2775, 2910, 465, 225), twipsRect(3495, 2910, 2025, 225)};
    for (int i = 0; i < 2; ++i) {
        auto *l = new ClickLabel(links[i], this);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(designFont(QStringLiteral("Times New Roman"), 9, true));
        setBackground(l, kPink);
        setTextColour(l, Qt::black);
        l->setCursor(Qt::PointingHandCursor);
        fitAboutCentre(l, linkPlaces[i]);
        // The index is captured so both labels share Label1_Click.
        connect(l, &ClickLabel::clicked, this, [this, i] { Label1_Click(i); });
        m_label1[std::size_t(i)] = l;
    }

    m_cmdTrue = pinkButton(this, QStringLiteral("cmdTrue"), QStringLiteral("返回(&R)"), 2246);
    m_cmdComputer = pinkButton(this, QStringLiteral("cmdComputer"), QStringLiteral("帮 助(&H)"), 2579);
    m_command1 = pinkButton(this, QStringLiteral("Command1"), QStringLiteral("退 出(&E)"), 2912);
    connect(m_cmdTrue, &QPushButton::clicked, this, &frmAbout::cmdTrue_Click);
    connect(m_cmdComputer, &QPushButton::clicked, this, &frmAbout::cmdComputer_Click);
    connect(m_command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);

    // Runs last, once m_lblVersion exists.
    load();
}

void frmAbout::load()
{
    const QString caption = versionCaption(kVersionMajor, kVersionMinor, kVersionRevision);
    setWindowTitle(caption);
    m_lblVersion->setText(caption);
    fitAboutCentre(m_lblVersion, twipsRect(3480, 1080, 2085, 180));
}

void frmAbout::cmdTrue_Click()
{
    m_main.show();
    // The about window is hidden, not destroyed, so it can be shown again.
    hide();
}

void frmAbout::cmdComputer_Click()
{
    // BrowserTarget is set before showWebView is called.
    m_main.app().BrowserTarget = m_main.app().file(u"help/readme.html");
    m_main.showWebView();
}

void frmAbout::Command1_Click()
{
    // Ends at once: no closing sequence, nothing saved.
    m_main.endProgram();
}

void frmAbout::Label1_Click(int index)
{
    switch (index) {
    case 0:
        // The mail link goes to the system's handler through QDesktopServices; the web page goes
        // through BrowserTarget and the main form's web view.
        QDesktopServices::openUrl(aboutMail());
        break;
    case 1:
        m_main.app().BrowserTarget = makerPage();
        m_main.showWebView();
        break;
    // The constructor connects only 0 and 1; any other index shows an error box.
    default:
        m_main.dialogs().message(QStringLiteral("出现错误!"), m_main.app().AppTitle, MsgButtons::Ok, MsgIcon::None);
        break;
    }
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    // Closing is turned into the Return button: the close is ignored, the main form is shown, and
    // this window is only hidden.
    event->ignore();
    cmdTrue_Click();
}

} // namespace orvalen
