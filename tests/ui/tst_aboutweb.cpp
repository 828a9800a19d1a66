// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/version.h"
#include "ui/clicklabel.h"
#include "ui/contact.h"
#include "ui/frmabout.h"
#include "ui/frmbrowser.h"
#include "ui/frmtrue.h"
#include "ui/twips.h"
#include "testpaths.h"
#include "uifixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>
#include <QUrlQuery>

using namespace orvalen;
using namespace orvalen::test;

// Stands in for the system's web browser and mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to the handler, in the order the program opened them; init empties it
    // before each test, so indexes 0 and 1 are the first and second opening of that test.
    QList<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler calls the slot by the name "open" with the URL, so the slot must keep that
    // name and take a single QUrl.
    void open(const QUrl &url) { opened << url; }
};

namespace {

// Holds two links in a fixed order: first a relative one that resolves against help/ to
// about/index.html, then a web address. webViewLinks reaches them one at a time with Tab, so
// reordering them changes what that test follows.
const QByteArray kHelpPage = "<html><body><h1>帮助</h1>"
                             "<p><a href=\"../about/index.html\">口语知识</a></p>"
                             "<p><a href=\"https://www.orvalen.example/news.html\">新闻</a></p>"
                             "</body></html>";
const QByteArray kKnowledgePage = "<html><body><h1>口语知识</h1><p>Linking.</p></body></html>";

// Puts both pages at the paths the help and knowledge commands open, inside the harness's own
// folder.
void writePages(const MainWindowHarness &h)
{
    h.writeFile("help/readme.html", kHelpPage);
    h.writeFile("about/index.html", kKnowledgePage);
}

// Gives the local file path of the page the browser's text view shows, so it can be compared with
// the paths writePages used.
QString shownPage(frmBrowser *browser)
{
    return browser->brwWebBrowser()->source().toLocalFile();
}

// Focuses the next link of the page and follows it, as the keyboard does.
void followNextLink(QTextBrowser *view)
{
    view->setFocus();
    // Tab moves the view's link focus to the next link, and Return follows the focused link the
    // way a click would. The view has the focus first, so the Tab goes to its links and not to
    // another widget of the window.
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Return);
}

} // namespace

// Replaces the system's web browser and mail program with m_catcher, so every link only lands in
// its list. The tests cover the about window, the feedback mail, the help browser window and its
// size on screens of several sizes.
class TestAboutWeb : public QObject {
    Q_OBJECT

    UrlCatcher m_catcher;

private Q_SLOTS:
    // Each scheme the program can open goes to m_catcher's open slot, so no test starts a real
    // browser or mail program.
    void init()
    {
        m_catcher.opened.clear();
        for (const char *scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "open");
    }

    // Removes the handlers after each test, so none of them is left pointing at the catcher
    // between tests.
    void cleanup()
    {
        for (const char *scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // The caption puts the minor and revision numbers side by side after the dot. For example, 3,
    // 0, 49 gives "Ver3.049" and 10, 2, 7 gives "Ver10.27". Neither number is padded with zeros.
    void versionCaptionText_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("caption");
        QTest::newRow("three parts") << 3 << 0 << 49 << QStringLiteral("版本号 Ver3.049");
        QTest::newRow("no padding") << 10 << 2 << 7 << QStringLiteral("版本号 Ver10.27");
    }

    void versionCaptionText()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, caption);
        QCOMPARE(versionCaption(major, minor, revision), caption);
    }

    // Choosing About hides the main window and shows a frameless about window 6825 by 3480 twips
    // in size. Going back hides the about window but keeps it, and a second About shows the same
    // object again.
    void aboutWindowTakesThePlaceOfTheMainWindow()
    {
        MainWindowHarness h;
        QVERIFY(h.showActive());
        h.window->menu().mnuAbout->trigger();
        frmAbout *about = h.window->aboutWindow();
        QVERIFY(about);
        QVERIFY(!h.window->isVisible());
        QVERIFY(about->isVisible());
        QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about->size(), twipsSize(6825, 3480));
        // The expected caption is built from the build's own version, so the test holds no version
        // number of its own.
        const QVersionNumber built = builtVersion(); // as the build gave it
        const QString caption = versionCaption(built.majorVersion(), built.minorVersion(), built.microVersion());
        QCOMPARE(about->lblVersion()->text(), caption);
        QCOMPARE(about->windowTitle(), caption);
        QCOMPARE(about->lblTitle()->text(), QStringLiteral("Orvalen"));
        QCOMPARE(about->cmdTrue()->text(), QStringLiteral("返回(&R)"));
        QCOMPARE(about->cmdComputer()->text(), QStringLiteral("帮 助(&H)"));
        QCOMPARE(about->Command1()->text(), QStringLiteral("退 出(&E)"));
        QCOMPARE(about->Label1(0)->text(), QStringLiteral("email"));
        QCOMPARE(about->Label1(1)->text(), QStringLiteral("www.orvalen.example"));

        // Back: the about window stays loaded, only hidden.
        about->lblVersion()->setText("kept");
        // Both texts are changed before going back. At the next showing the version label keeps
        // "kept" but the button's caption is set again, which shows what a second showing redoes
        // and what only the first load set.
        about->cmdTrue()->setText("changed");
        QTest::mouseClick(about->cmdTrue(), Qt::LeftButton);
        QVERIFY(h.window->isVisible());
        QVERIFY(!about->isVisible());

        h.window->menu().mnuAbout->trigger();
        QCOMPARE(h.window->aboutWindow(), about);
        QCOMPARE(about->lblVersion()->text(), QStringLiteral("kept")); // load ran once
        QCOMPARE(about->cmdTrue()->text(), QStringLiteral("返回(&R)"));
        // Neither going back nor showing the window again may end the program.
        QCOMPARE(h.endCalls, 0);
    }

    // Places are given in twips as designed; aboutControls turns each one into pixels with
    // twipsRect before it compares them.
    void aboutControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place"); // twips
        QTest::newRow("Image1") << "Image1" << QRect(120, 120, 2205, 3255);
        QTest::newRow("Shape1") << "Shape1" << QRect(2400, 120, 4335, 3255);
        QTest::newRow("cmdTrue") << "cmdTrue" << QRect(5760, 2246, 884, 319);
        QTest::newRow("cmdComputer") << "cmdComputer" << QRect(5760, 2579, 884, 319);
        QTest::newRow("Command1") << "Command1" << QRect(5760, 2912, 884, 319);
    }

    void aboutControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        MainWindowHarness h;
        // The click handler is called directly, without showing the main window, and the about
        // window still exists afterwards.
        h.window->mnuAbout_Click();
        // The control is found by its objectName, so each control must carry its design name.
        auto *w = h.window->aboutWindow()->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), twipsRect(place.x(), place.y(), place.width(), place.height()));
    }

    void aboutLabelsAreNotClipped()
    {
        MainWindowHarness h;
        h.window->mnuAbout_Click();
        frmAbout *about = h.window->aboutWindow();
        // The casts give the braced list a single element type, so all four labels can be checked
        // in one loop.
        for (QLabel *l : {about->lblTitle(), about->lblVersion(), static_cast<QLabel *>(about->Label1(0)),
                          static_cast<QLabel *>(about->Label1(1))}) {
            // Not clipped means at least as large as the size hint in both directions, and lying
            // wholly inside the about window.
            QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->objectName()));
            QVERIFY2(l->height() >= l->sizeHint().height(), qPrintable(l->objectName()));
            QVERIFY(about->rect().contains(l->geometry()));
        }
        // Centred on the design's places.
        QCOMPARE(about->lblTitle()->geometry().center().x(), twipsRect(3030, 480, 3105, 360).center().x());
        // The title text must be red, and the mail label must show the hand cursor of a link.
        QCOMPARE(about->lblTitle()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(about->Label1(0)->cursor().shape(), Qt::PointingHandCursor);
    }

    // Exit from the about window calls the end hook once. It neither closes the recorder nor
    // writes the settings file, although CollectSettings would hand back values that differ from
    // the file's.
    void aboutExitEndsWithoutSaving()
    {
        MainWindowHarness h;
        h.writeFile("settings.ini", "[Main]\nAudioFile=2\nCurRecord=5\nendRec(0)=1\n");
        const QStringList before = storedSettings(h.iniPath());
        bool recorderClosed = false;
        h.window->hooks.CloseRecorder = [&] { recorderClosed = true; };
        // These values differ from those in the file, so any save would show up as a difference at
        // the last comparison.
        h.window->hooks.CollectSettings = [] { return SavedSettings{1, 99, {9, 9, 9}}; };
        h.window->mnuAbout_Click();
        QTest::mouseClick(h.window->aboutWindow()->Command1(), Qt::LeftButton);
        QCOMPARE(h.endCalls, 1);
        QVERIFY(!recorderClosed);
        QCOMPARE(storedSettings(h.iniPath()), before);
    }

    // The program's own ending, not the harness's: the running event loop
    // ends at once, with no window asked to close (the about window would
    // refuse and bring the main window back; the main window would save).
    void aboutExitEndsTheRunningProgram()
    {
        MainWindowHarness h;
        h.window->hooks.EndProgram = {};
        h.writeFile("settings.ini", "[Main]\nAudioFile=2\nCurRecord=5\n");
        const QStringList before = storedSettings(h.iniPath());
        h.window->hooks.CollectSettings = [] { return SavedSettings{1, 99, {9, 9, 9}}; };
        QVERIFY(h.showActive());
        h.window->mnuAbout_Click();
        // The click is queued, so it runs inside the event loop started below. exec returns 0 only
        // if the exit itself ends that loop.
        QTimer::singleShot(0, h.window.get(),
                           [&] { QTest::mouseClick(h.window->aboutWindow()->Command1(), Qt::LeftButton); });
        // If the exit never ends the loop, this ends it with code 1 after three seconds, and the
        // QCOMPARE below then fails.
        QTimer::singleShot(3000, h.window.get(), [] { QCoreApplication::exit(1); }); // watchdog
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(storedSettings(h.iniPath()), before);
        QVERIFY(h.window->aboutWindow()->isVisible()); // nothing came back in its place
    }

    // A close from the window system is refused, so close() returns false. The about window hides,
    // the main window comes back, and the program does not end.
    void aboutCloseFromWindowSystemReturns()
    {
        MainWindowHarness h;
        h.window->show();
        h.window->mnuAbout_Click();
        QVERIFY(!h.window->aboutWindow()->close());
        QVERIFY(h.window->isVisible());
        QVERIFY(!h.window->aboutWindow()->isVisible());
        QCOMPARE(h.endCalls, 0);
    }

    void aboutLinks()
    {
        MainWindowHarness h;
        h.window->mnuAbout_Click();
        frmAbout *about = h.window->aboutWindow();

        // Clicking the mail label opens a mailto URL whose path is the support address constant.
        QTest::mouseClick(about->Label1(0), Qt::LeftButton);
        QCOMPARE(m_catcher.opened.size(), 1);
        QCOMPARE(m_catcher.opened[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(m_catcher.opened[0].path(), QString::fromLatin1(kSupportMail));

        // The maker's page is on the web: the system's browser shows it.
        QTest::mouseClick(about->Label1(1), Qt::LeftButton);
        QCOMPARE(m_catcher.opened.size(), 2);
        QCOMPARE(m_catcher.opened[1], QUrl("https://www.orvalen.example/gb.html"));
        // The web address is stored as the browser target even though no browser window of the
        // program's own is created.
        QCOMPARE(h.folder.app.BrowserTarget, QStringLiteral("https://www.orvalen.example/gb.html"));
        QVERIFY(!h.window->browserWindow());

        // An index past the two labels brings up the error message box, captioned with the
        // program's title and with only an Ok button.
        about->Label1_Click(2);
        QCOMPARE(h.dialogs.calls.size(), 1);
        QCOMPARE(h.dialogs.calls[0].text, QStringLiteral("出现错误!"));
        QCOMPARE(h.dialogs.calls[0].caption, h.folder.app.AppTitle);
        QCOMPARE(h.dialogs.calls[0].buttons, MsgButtons::Ok);
    }

    // The subject is stored with its single quotes. In the encoded form its non-ASCII part must
    // appear percent-encoded as UTF-8 and not as raw bytes.
    void feedbackMail()
    {
        MainWindowHarness h;
        h.window->menu().mnuFeedBack->trigger();
        QCOMPARE(m_catcher.opened.size(), 1);
        const QUrl mail = m_catcher.opened[0];
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QString::fromLatin1(kSupportMail));
        QCOMPARE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("'Orvalen问题反馈'"));
        const QByteArray encoded = mail.toEncoded();
        QVERIFY2(encoded.contains("subject="), encoded);
        QVERIFY2(encoded.contains("Orvalen%E9%97%AE%E9%A2%98%E5%8F%8D%E9%A6%88"), encoded);
        // The address comes first and the subject is the first query item, with nothing in
        // between.
        QVERIFY2(encoded.startsWith("mailto:support@orvalen.example?subject="), encoded);
        // Survives the round trip through its encoded form, quotes included.
        QCOMPARE(QUrlQuery(QUrl::fromEncoded(encoded)).queryItemValue("subject", QUrl::FullyDecoded),
                 QStringLiteral("'Orvalen问题反馈'"));
    }

    // The Help command creates the browser window on help/readme.html. While the window is open, a
    // page command only brings it forward and records its target. Once the window is closed and
    // deleted, the next command creates a new window on the new page.
    void webViewNavigatesOnlyWhenCreated()
    {
        MainWindowHarness h;
        writePages(h);
        h.window->menu().mnuHelp->trigger();
        // A QPointer becomes null when the window is deleted, so the deletion after close can be
        // seen below.
        QPointer<frmBrowser> first = h.window->browserWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), h.folder.app.AppTitle);
        // As designed where the screen has room (see webViewFitsTheScreen).
        QCOMPARE(first->size(), frmBrowser::sizeOnScreen(first->screen()->availableGeometry().size()));
        // Equal minimum and maximum sizes give the window a fixed size.
        QCOMPARE(first->minimumSize(), first->maximumSize()); // edges cannot be dragged
        // The view starts 120 twips from the top-left corner and is 200 twips narrower and lower
        // than the window. That leaves an 80-twip margin on the right and at the bottom.
        QCOMPARE(first->brwWebBrowser()->geometry(),
                 QRect(QPoint(twips(120), twips(120)), first->size() - QSize(twips(200), twips(200))));
        QCOMPARE(shownPage(first), QFileInfo(h.folder.app.file(u"help/readme.html")).absoluteFilePath());
        QVERIFY(first->brwWebBrowser()->toPlainText().contains(QStringLiteral("帮助")));

        // While it is open a page command shows it again, unchanged.
        h.window->menu().mnuOral->trigger();
        QCOMPARE(h.window->browserWindow(), first.data());
        // The target changes to the knowledge page, but the open window keeps showing the help
        // page.
        QCOMPARE(h.folder.app.BrowserTarget, h.folder.app.file(u"about/index.html"));
        QVERIFY(shownPage(first).endsWith("help/readme.html"));

        // Closed, it is gone; the next command creates it on the new page.
        first->close();
        // Closing leaves the deletion in the posted DeferredDelete events. Sending them now
        // deletes the window, so the QPointer is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(!h.window->browserWindow());
        h.window->menu().mnuOral->trigger();
        QVERIFY(h.window->browserWindow());
        QVERIFY(shownPage(h.window->browserWindow()).endsWith("about/index.html"));
    }

    // A local link is followed inside the view, while a web link goes to the system's handler and
    // leaves the view where it is.
    void webViewLinks()
    {
        MainWindowHarness h;
        writePages(h);
        h.window->mnuHelp_Click();
        frmBrowser *browser = h.window->browserWindow();
        // The window must be active so that the key clicks sent by followNextLink reach the view.
        browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(browser));
        QTextBrowser *view = browser->brwWebBrowser();

        // A local link is followed inside the view.
        followNextLink(view);
        // QTRY waits until the view's source has changed to the followed page.
        QTRY_VERIFY(shownPage(browser).endsWith("about/index.html"));
        QVERIFY(view->toPlainText().contains("Linking."));
        QVERIFY(m_catcher.opened.isEmpty());

        // A web link goes to the system's browser; the view stays.
        view->backward();
        // backward returns to the help page, as the view's own history has it.
        QVERIFY(shownPage(browser).endsWith("help/readme.html"));
        followNextLink(view);
        followNextLink(view); // the second link of the page
        QTRY_COMPARE(m_catcher.opened.size(), 1);
        QCOMPARE(m_catcher.opened[0], QUrl("https://www.orvalen.example/news.html"));
    }

    // The about window's help button opens the browser on the help page. The about window stays
    // shown, because the browser window is modeless.
    void aboutHelpButtonOpensHelp()
    {
        MainWindowHarness h;
        writePages(h);
        h.window->mnuAbout_Click();
        QTest::mouseClick(h.window->aboutWindow()->cmdComputer(), Qt::LeftButton);
        QVERIFY(h.window->browserWindow());
        QVERIFY(shownPage(h.window->browserWindow()).endsWith("help/readme.html"));
        QVERIFY(h.window->aboutWindow()->isVisible()); // modeless: the about window stays
    }

    void missingPageIsShownNotFatal()
    {
        // No pages are written, so the help file is missing. The browser window still opens, and
        // its text names the file it could not show.
        MainWindowHarness h; // no pages in the folder
        h.window->mnuHelp_Click();
        QVERIFY(h.window->browserWindow());
        QVERIFY(h.window->browserWindow()->brwWebBrowser()->toPlainText().contains("readme.html"));
    }

    // The web view on screens of several sizes and scales, each in a child
    // run of this test on an offscreen screen of that size: the described
    // size where it fits, else what fits, the title bar always on screen.
    void webViewFitsTheScreen_data()
    {
        // The last column says whether the described size must fit as it is, or whether a smaller
        // size fitted to the screen is expected.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("designed");
        QTest::newRow("roomy") << 1280 << 800 << 1.0 << true;
        QTest::newRow("small") << 640 << 480 << 1.0 << false;
        // A scale of 2 leaves too little room in logical pixels for the described size.
        QTest::newRow("scaled 2x") << 1366 << 768 << 2.0 << false;
    }

    void webViewFitsTheScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, scale);
        QFETCH(bool, designed);
        // The directory and its config file are removed when the test ends. The inner scope closes
        // the file before the child reads it.
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        {
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Describes a single screen for the offscreen platform: the row's size, a logical DPI
            // of 96 times the scale, and a device pixel ratio equal to the scale. Window frame
            // margins are on, so the frame geometry is larger than the window's geometry.
            f.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "screen",
                "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": %3, "logicalBaseDpi": 96,
                "dpr": %4}]})")
                        .arg(width)
                        .arg(height)
                        .arg(96 * scale)
                        .arg(scale)
                        .toUtf8());
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child's platform is the offscreen one, reading its screen from the file above.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        // The variable does two things: main runs ScreenChild when it is set, and the child reads
        // from it which result to expect.
        env.insert(QStringLiteral("ORVALEN_SCREEN_CHILD"),
                   designed ? QStringLiteral("designed") : QStringLiteral("fitted"));
        child.setProcessEnvironment(env);
        // Standard error is merged into the output, so a failure message shows everything the
        // child wrote.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test program, asking only for the child's test function by name.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("webViewOnThisScreen")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        // An exit code of 0 alone does not show that the named function ran; the PASS line does.
        QVERIFY2(out.contains("PASS   : ScreenChild::webViewOnThisScreen()"), out.constData());
    }

    // Worked cases: a designed inner size of 11955 by 8025 twips gives a view 200 twips smaller
    // each way. An inner width of 5 pixels is less than the 200-twip margin, so the width becomes
    // 0 and not negative. The low case does the same for the height, and 0 by 0 stays 0 by 0.
    void browserSizeAtTinySizes_data()
    {
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<QSize>("browser");
        QTest::newRow("designed") << twipsSize(11955, 8025) << twipsSize(11955 - 200, 8025 - 200);
        QTest::newRow("minimised") << QSize(0, 0) << QSize(0, 0);
        QTest::newRow("narrow") << QSize(5, 300) << QSize(0, 300 - twips(200));
        QTest::newRow("low") << QSize(300, 12) << QSize(300 - twips(200), 0);
    }

    void browserSizeAtTinySizes()
    {
        QFETCH(QSize, inner);
        QFETCH(QSize, browser);
        QCOMPARE(frmBrowser::browserSize(inner), browser);

        MainWindowHarness h;
        h.window->mnuHelp_Click();
        frmBrowser *window = h.window->browserWindow();
        // Fixing the real window's size must resize the view to exactly what browserSize computes
        // for that size.
        window->setFixedSize(inner);
        QCOMPARE(window->brwWebBrowser()->size(), browser);
    }
};

// The child's half of webViewFitsTheScreen, run in a process of its own on
// the screen the parent describes; a test class of its own so that the
// parent's run neither lists nor skips it.
class ScreenChild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The child opens the help browser on the described screen. Its whole frame, title bar
    // included, must lie within the free area. It must then be either exactly the described size
    // or smaller in at least one direction, and the view must follow browserSize in every case.
    void webViewOnThisScreen()
    {
        const QString expect = qEnvironmentVariable("ORVALEN_SCREEN_CHILD");
        MainWindowHarness h;
        h.window->mnuHelp_Click();
        frmBrowser *view = h.window->browserWindow();
        QVERIFY(view);
        // Waiting until the window is exposed makes its frame geometry and screen those of the
        // window as shown.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QRect free = view->screen()->availableGeometry();
        QVERIFY2(free.contains(view->frameGeometry()), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                                      .arg(view->frameGeometry().x())
                                                                      .arg(view->frameGeometry().y())
                                                                      .arg(view->frameGeometry().width())
                                                                      .arg(view->frameGeometry().height())
                                                                      .arg(free.width())
                                                                      .arg(free.height())));
        if (expect == QLatin1String("designed"))
            QCOMPARE(view->size(), twipsSize(11955, 8025));
        else
            QVERIFY(view->width() < twipsSize(11955, 8025).width() || view->height() < twipsSize(11955, 8025).height());
        QCOMPARE(view->brwWebBrowser()->size(), frmBrowser::browserSize(view->size()));
    }
};

// This main replaces QTEST_MAIN so that one program can run either of the two test classes,
// depending on the environment.
int main(int argc, char **argv)
{
    // As QTEST_MAIN sets up a widget test.
    QApplication app(argc, argv);
    // Qt assumes 96 DPI whatever the screen reports, so point sizes turn into the same pixel sizes
    // on any machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet("ORVALEN_SCREEN_CHILD")) {
        // Only the child runs ScreenChild, so the parent's run neither lists it nor runs it.
        ScreenChild child;
        return QTest::qExec(&child, argc, argv);
    }
    TestAboutWeb test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_aboutweb.moc"
