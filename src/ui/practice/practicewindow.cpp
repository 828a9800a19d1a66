// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/practicewindow.h"

#include "app/dialogs.h"
#include "learner/learnerdb.h"
#include "learner/learnersettings.h"
#include "learner/practicelog.h"
#include "learner/recipestore.h"
#include "export/exportselection.h"
#include "review/reviewenrolment.h"
#include "review/sessioncomposer.h"
#include "ui/practice/dictationpanel.h"
#include "ui/practice/evenrows.h"
#include "ui/practice/exportdialog.h"
#include "ui/practice/practicefocus.h"
#include "ui/practice/practicekeys.h"
#include "ui/practice/practicekeysdialog.h"
#include "ui/practice/recipeeditor.h"
#include "ui/practice/sentencelistmodel.h"
#include "ui/progress/progresswindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace orvalen {

namespace {

// Where a material opens: at the sentence last practised, wherever it stands
// now; at its old row when it is gone or was never named.
int lastPlaceIn(const PracticeMaterial &material, const MaterialSettings &settings)
{
    // `found` is an index into the material, while lastRow is one-based (rememberMaterial stores
    // current()+1). Example: a sentence saved at row 5 that now stands at index 7 opens at 7; if
    // it is gone, lastRow 5 opens at index 4.
    const int found = indexOfSentence(material, settings.lastSentence);
    return found >= 0 ? found : settings.lastRow - 1;
}

// Preference keys in the learner database for the window's geometry, text size and open-at-start
// choice.
const QString kGeometryKey = QStringLiteral("practice/geometry");
const QString kTextSizeKey = QStringLiteral("practice/textSize");
const QString kOpenAtStartKey = QStringLiteral("practice/openAtStart");
// Point-size bounds that setTextSize and restoreWindow clamp to.
constexpr int kMinText = 10;
constexpr int kMaxText = 72;

// A row of a typical length (three in four of the courses' rows are no
// longer): the sentence list is made this wide when there is room.
const QString kTypicalRow = QStringLiteral("888 ★  I added the meeting to my calendar.  我把会议加到日历里了。");
// The first size of the window: room for the list, the sentence and the
// takes panel on a 1280 x 800 screen.
constexpr QSize kFirstSize(1120, 680);

// The sentence list, as wide as a typical row by its own wish: the
// splitter gives it that first and the sentence the rest.
class SentenceListView : public QListView {
public:
    using QListView::QListView;
    // The width is the larger of the minimum width and the typical row; the height stays the base
    // class's.
    QSize sizeHint() const override
    {
        QSize hint = QListView::sizeHint();
        hint.setWidth(std::max(minimumWidth(), typicalRowWidth()));
        return hint;
    }
    int typicalRowWidth() const
    {
        // The text, the item's margins, the frame and a vertical scroll bar.
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
        // The width is the text's advance, plus the item margins, the frame on both sides and one
        // vertical scroll bar.
        return fontMetrics().horizontalAdvance(kTypicalRow) + margins + 2 * frameWidth()
               + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }
};

// Used when the learner database is not open, so the controller always has a journal to report to;
// nothing is kept.
class NoJournal final : public PracticeJournal {
public:
    void record(const PracticeEvent &) override {}
};

// The platform's zoom keys beside ours, without a key twice (which Qt
// would take as two actions on one key and run neither).
QList<QKeySequence> distinctKeys(QList<QKeySequence> keys, QKeySequence::StandardKey standard)
{
    // Ours come first, and a platform binding equal to one of ours is not added a second time.
    for (const QKeySequence &k : QKeySequence::keyBindings(standard))
        if (!keys.contains(k))
            keys << k;
    return keys;
}

// The values follow the order of the items added to the scope box in buildWidgets, so startDrill
// compares currentIndex with them directly.
enum Scope { CurrentSentence, NumberedRange, ListedSentences };

// The buddy makes the &-letter in the caption move the focus to the field.
QLabel *labelFor(QWidget *parent, const QString &caption, QWidget *buddy)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// A status label's text is what a screen reader reads beside its name.
void setStatusText(QLabel *label, const QString &text)
{
    // The text doubles as the accessible description, so a screen reader reads the new status too.
    label->setText(text);
    label->setAccessibleDescription(text);
}

QString ratingName(review::Rating rating)
{
    switch (rating) {
    case review::Rating::Again:
        return QStringLiteral("忘了");
    case review::Rating::Hard:
        return QStringLiteral("吃力");
    case review::Rating::Good:
        return QStringLiteral("记得");
    case review::Rating::Easy:
        return QStringLiteral("轻松");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString todayHint(review::ReviewRecipe recipe)
{
    switch (recipe) {
    case review::ReviewRecipe::ListenAndSay:
        return QStringLiteral("听(空格)、跟说、显示(H)，再按 1–4 评分。");
    case review::ReviewRecipe::RecallFromChinese:
        return QStringLiteral("看中文说出英文，显示(H)，再按 1–4 评分。");
    case review::ReviewRecipe::Dictation:
        return QStringLiteral("听写每句，得分给出建议评分，Enter 确认或按 1–4。");
    }
    return {};
}

const PracticeSentence *findSentence(const QVector<PracticeMaterial> &materials, const SentenceKey &key)
{
    // A sentence matches when its course is the material's key and its id matches; the first such
    // sentence is returned.
    for (const PracticeMaterial &m : materials) {
        if (m.key != key.course)
            continue;
        for (const PracticeSentence &s : m.sentences)
            if (s.id == key.id)
                return &s;
    }
    // The pointer points into `materials` and holds only until that vector changes, so callers
    // copy the sentence at once.
    return nullptr;
}

// Replay while the learner types (a dictation): a key Enter is not.
const QKeySequence kReplayWhileTyping(Qt::CTRL | Qt::Key_R);

} // namespace

// The order of the steps matters. The controller needs the journal, the actions' handlers need the
// widgets, and showDueInTitle needs m_cards. restoreWindow sets the text size that applyFonts then
// uses.
PracticeWindow::PracticeWindow(PracticeWindowParts parts, QWidget *parent)
    : QMainWindow(parent), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("PracticeWindow"));
    setWindowTitle(QStringLiteral("练习窗口 - ") + m_parts.appTitle);
    setAccessibleName(QStringLiteral("练习窗口"));
    // With the learner database open, the log, the cards and the enrolling journal all write
    // through it. Otherwise the window runs with NoJournal, and m_cards stays null, which every
    // review feature checks.
    if (m_parts.learner && m_parts.learner->isOpen()) {
        m_practiceLog = std::make_unique<PracticeLog>(m_parts.learner->writes());
        m_cards = std::make_unique<review::ReviewCards>(m_parts.learner->writes());
        m_journal = std::make_unique<review::EnrollingJournal>(*m_practiceLog, *m_cards,
                                                               [] { return QDateTime::currentDateTimeUtc(); });
        // The writer may be absent; its failures then simply do not reach the notice.
        if (SqliteWriter *writer = m_parts.learner->writer())
            // Written on the writer's thread: what failed is told here, late.
            connect(writer, &SqliteWriter::failed, this,
                    [this](const QString &what, const QString &error, SqliteTrouble trouble) {
                        // For SqliteTrouble::Other the raw error text is shown; for any other
                        // trouble, sqliteTroubleText's wording is.
                        setNotice(QStringLiteral("%1没有保存成功：%2")
                                      .arg(what, trouble == SqliteTrouble::Other ? error : sqliteTroubleText(trouble)));
                    });
        const Preferences prefs(m_parts.learner->writes());
        // The lookup reads the preferences through a reference that lives only in this block, and
        // readReviewSettings uses it here.
        m_reviewSettings = review::readReviewSettings([&prefs](const QString &k) { return prefs.value(k); });
    } else
        m_journal = std::make_unique<NoJournal>();
    // The window is the controller's view, so the controller calls back showSentence, showState
    // and the others below.
    PracticeView &view = *this;
    m_controller = std::make_unique<PracticeController>(m_parts.engine, m_parts.clock, view, *m_journal);
    buildWidgets();
    buildActions();
    showDueInTitle();
    reloadRecipes();
    restoreWindow();
    showSpeed(m_controller->speed());
    showState(PracticeState::Idle);
    // Shown until setMaterials replaces or clears it.
    setNotice(QStringLiteral("正在读取教材……"));
}

// A window closed earlier has already saved itself in closeEvent.
PracticeWindow::~PracticeWindow()
{
    // The program can end with the window open (quitting from the main
    // window): what it shows is kept as on closing it.
    if (isVisible())
        saveWindow();
}

void PracticeWindow::buildWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    m_picker = new QComboBox(central);
    m_picker->setObjectName(QStringLiteral("materialPicker"));
    m_picker->setAccessibleName(QStringLiteral("教材"));
    // The picker grows to fit the longest material title.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui::setEvenRows(m_picker->view());
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setAccessibleName(QStringLiteral("搜索句子"));
    m_search->setPlaceholderText(QStringLiteral("中文或英文，句子的任意部分"));
    m_search->setClearButtonEnabled(true);
    top->addWidget(labelFor(central, QStringLiteral("教材(&C)："), m_picker));
    top->addWidget(m_picker);
    top->addWidget(labelFor(central, QStringLiteral("搜索(&F)："), m_search));
    // Stretch 1 gives the search field the width the top row has to spare.
    top->addWidget(m_search, 1);
    layout->addLayout(top);

    auto *drill = new QHBoxLayout;
    m_recipe = new QComboBox(central);
    m_recipe->setObjectName(QStringLiteral("recipe"));
    m_recipe->setAccessibleName(QStringLiteral("练习方案"));
    m_scope = new QComboBox(central);
    m_scope->setAccessibleName(QStringLiteral("练习范围"));
    // This order is the order of Scope.
    m_scope->addItems({QStringLiteral("当前句子"), QStringLiteral("指定范围"), QStringLiteral("列表中的句子")});
    m_from = new QSpinBox(central);
    m_from->setAccessibleName(QStringLiteral("从第几句"));
    m_to = new QSpinBox(central);
    m_to->setAccessibleName(QStringLiteral("到第几句"));
    m_start = new QPushButton(QStringLiteral("开始练习 (F5)"), central);
    m_start->setAccessibleName(QStringLiteral("开始练习"));
    drill->addWidget(labelFor(central, QStringLiteral("方案(&R)："), m_recipe));
    drill->addWidget(m_recipe);
    drill->addWidget(labelFor(central, QStringLiteral("范围(&G)："), m_scope));
    drill->addWidget(m_scope);
    drill->addWidget(labelFor(central, QStringLiteral("从"), m_from));
    drill->addWidget(m_from);
    drill->addWidget(labelFor(central, QStringLiteral("到"), m_to));
    drill->addWidget(m_to);
    drill->addWidget(m_start);
    drill->addStretch();
    layout->addLayout(drill);

    auto *split = new QSplitter(Qt::Horizontal, central);
    m_list = new SentenceListView(split);
    m_list->setObjectName(QStringLiteral("sentenceList"));
    m_list->setAccessibleName(QStringLiteral("句子列表"));
    m_list->setUniformItemSizes(true); // 30,000 rows stay quick
    ui::setEvenRows(m_list);           // every row as tall as a line of both scripts, whichever row comes first
    // Never narrower than a short sentence's Chinese beside its English.
    m_list->setMinimumWidth(m_list->fontMetrics().horizontalAdvance(QStringLiteral("中")) * 16);
    m_model = new PracticeSentenceModel(this);
    m_list->setModel(m_model);
    m_sentencePane = new QWidget(split);
    m_sentencePane->setObjectName(QStringLiteral("sentencePane"));
    m_sentencePane->setAccessibleName(QStringLiteral("当前句子"));
    // StrongFocus lets the pane hold the focus; it is the home that PracticeFocus sends Enter and
    // Esc back to.
    m_sentencePane->setFocusPolicy(Qt::StrongFocus);
    auto *pane = new QVBoxLayout(m_sentencePane);
    m_english = new QLabel(m_sentencePane);
    m_english->setObjectName(QStringLiteral("english"));
    m_english->setAccessibleName(QStringLiteral("英文"));
    m_chinese = new QLabel(m_sentencePane);
    m_chinese->setObjectName(QStringLiteral("chinese"));
    m_chinese->setAccessibleName(QStringLiteral("中文"));
    for (QLabel *l : {m_english, m_chinese}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setForegroundRole(QPalette::WindowText); // colours from the desktop's palette only
    }
    // Set after the loop, so the Chinese line ends up in the placeholder colour rather than
    // WindowText.
    m_chinese->setForegroundRole(QPalette::PlaceholderText);
    // The course's word on how the sentence is used, under the sentence.
    m_note = new QLabel(m_sentencePane);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setAccessibleName(QStringLiteral("用法说明"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    // Hidden until showSentence has a note to show at full text.
    m_note->hide();
    m_dictation = new DictationPanel(m_sentencePane);
    // Hidden until startDictation begins an answer.
    m_dictation->hide();
    pane->addStretch();
    pane->addWidget(m_english);
    pane->addWidget(m_chinese);
    pane->addWidget(m_note);
    pane->addStretch();
    pane->addWidget(m_dictation);
    split->addWidget(m_list);
    split->addWidget(m_sentencePane);
    // The list keeps the width of its rows; the sentence, which wraps, takes
    // what the window gains or loses.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Neither pane can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);

    auto *status = new QHBoxLayout;
    m_progress = new QLabel(central);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(QStringLiteral("进度"));
    m_speed = new QLabel(central);
    m_speed->setAccessibleName(QStringLiteral("语速"));
    m_state = new QLabel(central);
    m_state->setAccessibleName(QStringLiteral("播放状态"));
    m_notice = new QLabel(central);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAccessibleName(QStringLiteral("消息"));
    // A long message wraps within the window rather than widening it.
    for (QLabel *l : {m_progress, m_notice}) {
        l->setWordWrap(true);
        // The Ignored horizontal policy lets the label shrink below its text's width, and the text
        // wraps.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    status->addWidget(m_progress, 1);
    status->addWidget(m_state);
    status->addWidget(m_speed);
    status->addWidget(m_notice, 2);
    layout->addLayout(status);
    setCentralWidget(central);
    // Tab from the sentence pane goes to the material picker.
    setTabOrder(m_sentencePane, m_picker);
    // The keys act on the sentence from the start, not in the search box.
    m_sentencePane->setFocus();

    // Made after the widgets, because it needs the pane as home and the fields to register; its
    // constructor filters every event of the application from here on.
    m_focus = new PracticeFocus(this, m_sentencePane);
    // Enter in the search field jumps to the first hit instead of only going home.
    m_focus->onAccept(m_search, [this] { goToFirstHit(); });
    // Down in the search field moves into the list. With no hits the focus stays in the field;
    // with no current row, the first hit becomes current.
    m_focus->onDescend(m_search, [this] {
        if (m_model->rowCount() == 0)
            return;
        if (!m_list->currentIndex().isValid())
            m_list->setCurrentIndex(m_model->index(0));
        m_list->setFocus(Qt::OtherFocusReason);
    });
    // The dictation answer handles its own Enter and Esc, so the panel can check or cancel the
    // answer itself.
    m_focus->keepOwnEnterAndEscape(m_dictation->answerEdit());
    // When the window is active again after a dialog or popup, these fields pass the focus home
    // rather than take it back.
    for (QWidget *w : std::initializer_list<QWidget *>{m_search, m_from, m_to})
        m_focus->notOnReturn(w);

    connect(m_picker, &QComboBox::activated, this, &PracticeWindow::chooseMaterial);
    connect(m_search, &QLineEdit::textChanged, this, &PracticeWindow::search);
    connect(m_start, &QPushButton::clicked, this, &PracticeWindow::startDrill);
    // Qt::UserRole holds the sentence's index in the material, which differs from the list row
    // while a search filters the list.
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { m_controller->select(index.data(Qt::UserRole).toInt()); });
    // A single click selects as activation does.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { m_controller->select(index.data(Qt::UserRole).toInt()); });
    connect(m_dictation, &DictationPanel::answerChecked, this, [this](int score) {
        m_controller->dictationChecked(score);
        // In today's review the score proposes the rating; Enter takes it.
        if (inToday() && !m_materials[m_material].sentences.isEmpty()) {
            // The proposal keeps the sentence's key, so that proposedRating applies it only while
            // that sentence is still current.
            const review::Rating rating = review::proposedRating(score);
            m_proposal = {m_materials[m_material].sentences[m_controller->current()].key(), rating};
            // The score, the rating as a number and its name fill the three placeholders in turn.
            setNotice(QStringLiteral("听写 %1 分，建议评分：%2 %3（按 Enter 确认，或按 1–4 另选）")
                          .arg(score)
                          .arg(int(rating))
                          .arg(ratingName(rating)));
        }
    });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::customContextMenuRequested, this, &PracticeWindow::showListMenu);
    connect(m_dictation, &DictationPanel::finished, this, [this] {
        // The focus goes home before the controller hears of it, so the keys that follow act for
        // the window.
        m_sentencePane->setFocus();
        m_controller->dictationFinished();
    });
    // Saved with the material's other settings; while chooseMaterial sets the recipe,
    // rememberMaterial returns early.
    connect(m_recipe, &QComboBox::currentIndexChanged, this, &PracticeWindow::rememberMaterial);
    connect(m_dictation, &DictationPanel::cancelled, this, [this] {
        m_sentencePane->setFocus();
        m_controller->dictationCancelled();
    });
}

void PracticeWindow::buildActions()
{
    // The handlers hold the controller by reference; it lives in m_controller for the window's
    // whole life.
    PracticeController &c = *m_controller;
    const QMap<QString, std::function<void()>> handlers = {
        {QStringLiteral("play"), [&c] { c.play(); }},
        {QStringLiteral("previous"), [&c] { c.previous(); }},
        {QStringLiteral("next"), [&c] { c.next(); }},
        {QStringLiteral("faster"), [&c] { c.faster(); }},
        {QStringLiteral("slower"), [&c] { c.slower(); }},
        {QStringLiteral("replay"),
         [this, &c] {
             // A pending rating proposal turns replay (Enter by default) into confirming that
             // rating. While a dictation is still running, replay stays replay.
             if (const std::optional<review::Rating> r = proposedRating(); r && c.state() != PracticeState::Dictation)
                 rateCurrent(int(*r));
             else
                 c.replay();
         }},
        {QStringLiteral("mark"), [this] { toggleMark(); }},
        {QStringLiteral("hiding"),
         [this] {
             // In today's review the hiding key reveals according to the recipe, and the level is
             // not saved for the material.
             if (inToday()) {
                 revealOrHide();
                 return;
             }
             // Outside today, the new level is shown and stored for the material.
             m_controller->cycleHiding();
             setNotice(QStringLiteral("隐藏程度：") + hidingLevelName(m_controller->hiding()));
             rememberMaterial();
         }},
        {QStringLiteral("dictation"), [&c] { c.dictate(); }},
        {QStringLiteral("stop"),
         [this] {
             // The dictation box goes first, then the controller stops, then the focus returns to
             // the sentence.
             m_dictation->hide();
             m_controller->stop();
             m_sentencePane->setFocus();
         }},
        {QStringLiteral("record"), [this] { Q_EMIT takeKeyPressed(QStringLiteral("record")); }},
        {QStringLiteral("playTake"), [this] { Q_EMIT takeKeyPressed(QStringLiteral("playTake")); }},
        {QStringLiteral("compare"), [this] { Q_EMIT takeKeyPressed(QStringLiteral("compare")); }},
        {QStringLiteral("rateAgain"), [this] { rateCurrent(1); }},
        {QStringLiteral("rateHard"), [this] { rateCurrent(2); }},
        {QStringLiteral("rateGood"), [this] { rateCurrent(3); }},
        {QStringLiteral("rateEasy"), [this] { rateCurrent(4); }},
        {QStringLiteral("suspendCard"), [this] { suspendCurrent(); }},
        {QStringLiteral("resetCard"), [this] { resetCurrent(); }},
    };
    // One QAction per table entry. PracticeFocus::windowHasKey finds these actions among the
    // window's children when it decides whether the window has a key.
    for (const PracticeKeyAction &a : practiceKeyActions()) {
        auto *action = new QAction(a.caption, this);
        action->setObjectName(QStringLiteral("action_") + a.id);
        // WindowShortcut keeps each key active while the practice window is the active window.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handlers.value(a.id));
        addAction(action);
        m_keyActions.insert(a.id, action);
    }
    // Stored bindings are read only from an open learner database; without one, the defaults alone
    // apply.
    QMap<QString, QString> stored;
    if (m_parts.learner && m_parts.learner->isOpen())
        stored = KeyBindingStore(m_parts.learner->writes()).load();
    // resolvePracticeKeys guarantees that no two of these actions start on one key.
    setKeys(resolvePracticeKeys(stored));

    QMenu *practice = menuBar()->addMenu(QStringLiteral("练习(&P)"));
    QAction *start = practice->addAction(QStringLiteral("开始练习(&S)"), this, &PracticeWindow::startDrill);
    // F5, F6 and F7 belong to menu actions outside the rebindable table, so no conflict check
    // covers them.
    start->setShortcut(QKeySequence(Qt::Key_F5));
    QAction *today = practice->addAction(QStringLiteral("今日(&T)"), this, &PracticeWindow::openToday);
    today->setObjectName(QStringLiteral("action_today"));
    today->setShortcut(QKeySequence(Qt::Key_F6));
    QAction *progress = practice->addAction(QStringLiteral("统计(&G)…"), this, &PracticeWindow::openProgress);
    progress->setObjectName(QStringLiteral("action_progress"));
    progress->setShortcut(QKeySequence(Qt::Key_F7));
    practice->addAction(QStringLiteral("练习方案(&R)…"), this, &PracticeWindow::openRecipeEditor);
    practice->addAction(QStringLiteral("按键设置(&K)…"), this, &PracticeWindow::openSettings);
    QAction *importing =
        practice->addAction(QStringLiteral("导入材料(&I)…"), this, [this] { Q_EMIT importRequested(); });
    importing->setObjectName(QStringLiteral("action_import"));
    QAction *mending = practice->addAction(QStringLiteral("调整边界(&B)…"), this, [this] {
        // Empty when no material is chosen, which then gets the notice below.
        const QString key = m_material >= 0 ? m_materials[m_material].key : QString();
        if (key.startsWith(QLatin1String("import:")))
            Q_EMIT boundaryEditRequested(key);
        else
            setNotice(QStringLiteral("只有导入的材料可以调整边界。"));
    });
    mending->setObjectName(QStringLiteral("action_editBoundaries"));
    QAction *exporting = practice->addAction(QStringLiteral("导出(&X)…"), this, &PracticeWindow::openExport);
    exporting->setObjectName(QStringLiteral("action_export"));
    practice->addSeparator();
    // The same QAction objects go into the menu, so it always shows their current keys.
    for (const PracticeKeyAction &a : practiceKeyActions())
        practice->addAction(m_keyActions.value(a.id));
    practice->addSeparator();
    // QKeySequence::Close is the platform's standard close key.
    practice->addAction(QStringLiteral("关闭(&C)"), QKeySequence::Close, this, &QWidget::close);
    QMenu *view = menuBar()->addMenu(QStringLiteral("显示(&V)"));
    m_viewMenu = view;
    // Steps of two points; setTextSize clamps them to the allowed range.
    QAction *bigger = view->addAction(QStringLiteral("放大字号(&B)"), this, [this] { setTextSize(m_textSize + 2); });
    bigger->setObjectName(QStringLiteral("action_textBigger"));
    bigger->setShortcuts(distinctKeys({QKeySequence(Qt::CTRL | Qt::Key_Equal)}, QKeySequence::ZoomIn));
    QAction *smaller = view->addAction(QStringLiteral("缩小字号(&S)"), this, [this] { setTextSize(m_textSize - 2); });
    smaller->setObjectName(QStringLiteral("action_textSmaller"));
    smaller->setShortcuts(distinctKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, QKeySequence::ZoomOut));
}

// QAction::shortcut gives only the first key of each action, so the extra Enter and Ctrl+R added
// in setKeys are not reported. This is the map the dialog edits and the store saves.
QMap<QString, QKeySequence> PracticeWindow::keys() const
{
    QMap<QString, QKeySequence> out;
    for (auto it = m_keyActions.begin(); it != m_keyActions.end(); ++it)
        out.insert(it.key(), it.value()->shortcut());
    return out;
}

void PracticeWindow::setKeys(const QMap<QString, QKeySequence> &keys)
{
    // Ctrl+R becomes a second replay key only when no other action has it. Example: with record
    // bound to Ctrl+R, replay keeps only its own key.
    const bool replayWhileTypingFree =
        practiceKeyConflict(keys, QStringLiteral("replay"), kReplayWhileTyping).isEmpty();
    for (auto it = m_keyActions.begin(); it != m_keyActions.end(); ++it) {
        // An action missing from `keys` gets an empty sequence as its key.
        QList<QKeySequence> shortcuts{keys.value(it.key())};
        // Return and Enter are one key to the learner.
        if (keys.value(it.key()) == QKeySequence(Qt::Key_Return))
            shortcuts << QKeySequence(Qt::Key_Enter);
        if (it.key() == QLatin1String("replay") && replayWhileTypingFree)
            shortcuts << kReplayWhileTyping;
        // setShortcuts replaces all of the action's keys, so a key taken away earlier does not
        // linger.
        it.value()->setShortcuts(shortcuts);
    }
}

void PracticeWindow::setMaterials(const QVector<PracticeMaterial> &materials)
{
    // The controller stops before the vector it plays from is replaced.
    m_controller->stop();
    m_materials = materials;
    // With no material current, rememberMaterial inside chooseMaterial saves nothing, instead of
    // writing under an index into the new list.
    m_material = -1;
    {
        // No picker signal runs while its items are rebuilt.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const PracticeMaterial &m : m_materials)
            m_picker->addItem(QStringLiteral("%1（%2 句）").arg(m.title).arg(m.sentences.size()), m.key);
    }
    setNotice({});
    // With no materials nothing is chosen, and the notice is already empty.
    if (!m_materials.isEmpty())
        chooseMaterial(0);
}

void PracticeWindow::addMaterials(const QVector<PracticeMaterial> &materials)
{
    // The current material is not changed; the new ones are appended to the picker.
    const QSignalBlocker block(m_picker);
    for (const PracticeMaterial &m : materials) {
        m_materials.push_back(m);
        m_picker->addItem(QStringLiteral("%1（%2 句）").arg(m.title).arg(m.sentences.size()), m.key);
    }
    // push_back may move the vector's elements, so the model is given the current material's new
    // address.
    if (m_material >= 0)
        m_model->materialMoved(&m_materials[m_material]);
}

void PracticeWindow::chooseMaterial(int index)
{
    // An out-of-range index is ignored, including -1 from an empty picker.
    if (index < 0 || index >= m_materials.size())
        return;
    // The old material's place and settings are saved before m_material changes.
    rememberMaterial();
    // What the new material shows is its own, not changes to remember.
    const QScopedValueRollback loading(m_loadingMaterial, true);
    // The rollback above restores m_loadingMaterial to false when this function returns.
    m_material = index;
    {
        const QSignalBlocker block(m_picker);
        m_picker->setCurrentIndex(index);
    }
    const PracticeMaterial &m = m_materials[index];
    m_model->setMaterial(&m);
    // Clearing the search field fires textChanged, so search() runs with empty text and the whole
    // list shows.
    m_search->clear();
    const int n = int(m.sentences.size());
    // An empty material gets a range of 0 to 0 in both boxes.
    m_from->setRange(n > 0 ? 1 : 0, n);
    m_to->setRange(n > 0 ? 1 : 0, n);
    m_from->setValue(1);
    m_to->setValue(n);
    // Without a learner database, a default MaterialSettings is used.
    MaterialSettings settings;
    if (m_parts.learner && m_parts.learner->isOpen())
        settings = MaterialSettingsStore(m_parts.learner->writes()).load(m.key);
    m_controller->setSpeed(settings.speed);
    m_controller->setHiding(settings.hiding);
    // 每日一句 opens at today's sentence; other materials where the learner left.
    m_controller->setMaterial(m, m.todaysRow > 0 ? m.todaysRow - 1 : lastPlaceIn(m, settings));
    // A recipe name that is no longer in the box leaves the current recipe selected.
    const int recipe = m_recipe->findText(settings.recipe);
    if (recipe >= 0)
        m_recipe->setCurrentIndex(recipe);
    if (n == 0)
        showEmpty();
    // The no-sentences notice shows for an empty material; otherwise the notice is cleared.
    setNotice(n == 0 ? QStringLiteral("这个教材里还没有句子。") : QString());
}

void PracticeWindow::showEmpty()
{
    // Nothing of the material before stays on show.
    setStatusText(m_english, QString());
    // The accessible descriptions are cleared together with the text.
    setStatusText(m_chinese, QString());
    m_note->clear();
    m_note->hide();
    m_sentencePane->setAccessibleDescription(QString());
}

void PracticeWindow::goToFirstHit()
{
    // A blank search only sends the focus home. Otherwise the first shown row becomes the current
    // sentence.
    const QVector<int> shown = m_model->shown();
    if (!m_search->text().trimmed().isEmpty() && !shown.isEmpty())
        m_controller->select(shown.first());
    m_sentencePane->setFocus(Qt::OtherFocusReason);
}

void PracticeWindow::rememberMaterial()
{
    // Nothing is saved while a material is loading, when none is chosen, or without an open
    // database.
    if (m_loadingMaterial || m_material < 0 || !m_parts.learner || !m_parts.learner->isOpen())
        return;
    MaterialSettings s;
    s.hiding = m_controller->hiding();
    s.speed = m_controller->speed();
    // lastRow is one-based; lastPlaceIn subtracts one on reading it back.
    s.lastRow = m_controller->current() + 1;
    // lastSentence is set only for a valid current index, so an empty material stores no key.
    if (m_controller->current() >= 0 && m_controller->current() < m_materials[m_material].sentences.size())
        s.lastSentence = m_materials[m_material].sentences[m_controller->current()].key();
    s.recipe = m_recipe->currentText();
    MaterialSettingsStore(m_parts.learner->writes()).save(m_materials[m_material].key, s);
}

void PracticeWindow::search(const QString &text)
{
    // setFilter returns how many sentences match.
    const int found = m_model->setFilter(text);
    const int row = m_model->rowOf(m_controller->current());
    // The current sentence stays current in the list when it is among the hits; otherwise the
    // list's current row is left as it was.
    if (row >= 0)
        m_list->setCurrentIndex(m_model->index(row));
    // Kept so that showSentence can bring this count back once the learner moves on from another
    // notice.
    m_searchNotice = text.trimmed().isEmpty() ? QString() : QStringLiteral("找到 %1 句").arg(found);
    setNotice(m_searchNotice);
}

void PracticeWindow::reloadRecipes()
{
    // The choice is kept by name across the reload.
    const QString keep = m_recipe->currentText();
    m_recipe->clear();
    QVector<Recipe> recipes = builtInRecipes();
    // With an open database, its list replaces the built-in one.
    if (m_parts.learner && m_parts.learner->isOpen())
        recipes = allRecipes(RecipeStore(m_parts.learner->writes()));
    for (const Recipe &r : recipes)
        m_recipe->addItem(r.name);
    const int index = m_recipe->findText(keep);
    // If the kept name is gone, the first recipe is chosen.
    m_recipe->setCurrentIndex(index >= 0 ? index : 0);
}

bool PracticeWindow::startDrill()
{
    if (m_material < 0)
        return false;
    // Read again at the start of each drill, so edits made in the recipe editor apply; the recipe
    // is found by its shown name.
    QVector<Recipe> recipes = builtInRecipes();
    if (m_parts.learner && m_parts.learner->isOpen())
        recipes = allRecipes(RecipeStore(m_parts.learner->writes()));
    const auto recipe = std::find_if(recipes.begin(), recipes.end(),
                                     [this](const Recipe &r) { return r.name == m_recipe->currentText(); });
    if (recipe == recipes.end())
        return false;
    QVector<int> indices;
    switch (m_scope->currentIndex()) {
    case CurrentSentence:
        indices = {m_controller->current()};
        break;
    case NumberedRange:
        // The boxes are one-based and the indices are not. Example: from 3 to 5 gives 2, 3, 4. If
        // from is greater than to, no index is added and the controller's refusal is reported
        // below.
        for (int row = m_from->value(); row <= m_to->value(); ++row)
            indices << row - 1;
        break;
    default:
        // The sentences the list now shows, in its order.
        indices = m_model->shown();
        break;
    }
    if (!m_controller->startDrill(*recipe, indices)) {
        setNotice(QStringLiteral("没有可以练习的句子。"));
        return false;
    }
    m_sentencePane->setFocus();
    setNotice(QStringLiteral("练习：") + recipe->name + QStringLiteral("（Esc 停止）"));
    return true;
}

void PracticeWindow::toggleMark()
{
    if (m_material < 0 || m_materials[m_material].sentences.isEmpty())
        return;
    // A copy, because the loop below changes the sentences inside m_materials.
    const PracticeSentence s = m_materials[m_material].sentences[m_controller->current()];
    // Without a notebook callback, marking is refused with a notice.
    if (!m_parts.markNotebook) {
        setNotice(QStringLiteral("生句本现在不能修改。"));
        return;
    }
    const bool mark = !s.marked;
    // The callback reports its own failure, so the window only stops here.
    if (!m_parts.markNotebook(s, mark))
        return; // the marking told the learner why
    // A marked sentence is reviewed; unmarking it keeps its card and history.
    if (mark && m_cards && !m_cards->enrol(s.key(), QDateTime::currentDateTimeUtc()))
        qWarning("review cards: %s", qPrintable(m_cards->errorString()));
    showDueInTitle();
    // Every copy of the sentence, in the courses, the notebook and today's list, is matched by
    // course and row.
    for (PracticeMaterial &m : m_materials)
        for (PracticeSentence &other : m.sentences)
            if (other.course == s.course && other.row == s.row)
                other.marked = mark;
    // The notebook is made anew from the courses, unless the learner is in it.
    int notebook = -1;
    // If more than one material had the notebook key, the last one would win.
    for (int i = 0; i < m_materials.size(); ++i)
        if (m_materials[i].key == kNotebookKey)
            notebook = i;
    // The notebook is rebuilt only when it is not the material in use, so rows do not change under
    // the learner.
    if (notebook >= 0 && notebook != m_material) {
        refreshNotebook(m_materials);
        m_picker->setItemText(
            notebook,
            QStringLiteral("%1（%2 句）").arg(m_materials[notebook].title).arg(m_materials[notebook].sentences.size()));
    }
    // The filter is applied again, so the list reflects the changed mark.
    m_model->setFilter(m_search->text());
    setNotice(mark ? QStringLiteral("✓ 已加入生句本：") + s.english : QStringLiteral("已从生句本移除：") + s.english);
}

namespace {

// The key of the generated material of today's review; openProgress and openToday treat it apart
// from the courses.
const QString kTodayKey = QStringLiteral("today");

} // namespace

void PracticeWindow::showDueInTitle()
{
    // Cards due by the end of today, in local time; without cards the count is 0 and the title is
    // the plain one.
    const int due = m_cards ? m_cards->dueCount(review::endOfDay(QDateTime::currentDateTime())) : 0;
    setWindowTitle(due > 0 ? QStringLiteral("练习窗口（今日待复习 %1 句） - %2").arg(due).arg(m_parts.appTitle)
                           : QStringLiteral("练习窗口 - ") + m_parts.appTitle);
}

void PracticeWindow::openToday()
{
    if (!m_cards) {
        setNotice(QStringLiteral("练习记录文件没有打开，今日的复习无法安排。"));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    review::SessionInput in;
    // The most overdue, with room for any whose sentence is gone.
    in.dailyLimit = m_reviewSettings.dailyLimit;
    in.newPerDay = m_reviewSettings.newPerDay;
    // From local midnight of today.
    in.reviewedToday = m_cards->reviewedSince(QDateTime(now.date(), QTime(0, 0), now.timeZone()));
    in.due = m_cards->dueBy(review::endOfDay(now), 2 * in.dailyLimit);
    in.dueTotal = m_cards->dueCount(review::endOfDay(now));
    // The composer asks through these callbacks whether a sentence still exists in the loaded
    // materials and whether it is already a card.
    in.exists = [this](const SentenceKey &k) { return findSentence(m_materials, k) != nullptr; };
    in.isCard = [this](const SentenceKey &k) { return m_cards->card(k).has_value(); };
    // New sentences come from the course in hand, from where the learner is.
    if (m_material >= 0 && m_materials[m_material].key != kNotebookKey && m_materials[m_material].key != kTodayKey) {
        const PracticeMaterial &course = m_materials[m_material];
        // New sentences are taken from the current sentence (at least index 0) to the end of the
        // course.
        for (int i = std::max(0, m_controller->current()); i < course.sentences.size(); ++i)
            in.courseAhead << course.sentences[i].key();
    }
    // If several materials had a valid row of the day, the last one would win.
    for (const PracticeMaterial &m : m_materials)
        if (m.todaysRow > 0 && m.todaysRow <= m.sentences.size())
            in.sentenceOfDay = m.sentences[m.todaysRow - 1].key();
    const review::Session session = review::composeSession(in);

    // Session items whose sentence cannot be found are left out, so the count in the caption can
    // be lower than the session's.
    PracticeMaterial today{kTodayKey, QStringLiteral("今日"), {}};
    for (const review::SessionItem &item : session.items)
        if (const PracticeSentence *s = findSentence(m_materials, item.key))
            today.sentences << *s;
    int index = -1;
    for (int i = 0; i < m_materials.size(); ++i)
        if (m_materials[i].key == kTodayKey)
            index = i;
    const QString caption = QStringLiteral("%1（%2 句）").arg(today.title).arg(today.sentences.size());
    // Created and appended the first time; later it is replaced in place, so its picker index
    // stays the same.
    if (index < 0) {
        m_materials.push_back(today);
        index = int(m_materials.size()) - 1;
        const QSignalBlocker block(m_picker);
        m_picker->addItem(caption, kTodayKey);
    } else {
        m_materials[index] = today;
        m_picker->setItemText(index, caption);
    }
    // chooseMaterial opens the new list, the old proposal is dropped, and the first sentence is
    // then set up for the recipe.
    chooseMaterial(index);
    m_proposal.reset();
    beginTodaySentence();
    setNotice(QStringLiteral("今日：复习 %1 句，新句 %2 句%3，约 %4 分钟。%5")
                  .arg(session.count(review::SessionItem::Kind::Due))
                  .arg(session.count(review::SessionItem::Kind::New))
                  .arg(session.count(review::SessionItem::Kind::SentenceOfDay) ? QStringLiteral("，每日一句 1 句")
                                                                               : QString())
                  .arg(session.minutes)
                  .arg(todayHint(m_reviewSettings.recipe)));
}

bool PracticeWindow::inToday() const
{
    // Today's review is on exactly when the current material carries today's key.
    return m_material >= 0 && m_materials[m_material].key == kTodayKey;
}

void PracticeWindow::beginTodaySentence()
{
    if (!inToday() || m_materials[m_material].sentences.isEmpty())
        return;
    // Each sentence opens at the recipe's hiding level; with the dictation recipe, the dictation
    // begins at once.
    m_controller->setHiding(review::openingHiding(m_reviewSettings.recipe));
    if (m_reviewSettings.recipe == review::ReviewRecipe::Dictation)
        m_controller->dictate();
}

void PracticeWindow::revealOrHide()
{
    // The reveal step depends on the recipe and the current level.
    m_controller->setHiding(review::hidingAfterReveal(m_reviewSettings.recipe, m_controller->hiding()));
    setNotice(QStringLiteral("隐藏程度：") + hidingLevelName(m_controller->hiding()));
}

std::optional<review::Rating> PracticeWindow::proposedRating() const
{
    if (!m_proposal || !inToday() || m_materials[m_material].sentences.isEmpty())
        return std::nullopt;
    const int current = m_controller->current();
    // A proposal counts only while its sentence is current, so moving on voids it without
    // resetting it.
    if (current < 0 || current >= m_materials[m_material].sentences.size()
        || !(m_materials[m_material].sentences[current].key() == m_proposal->first))
        return std::nullopt;
    return m_proposal->second;
}

void PracticeWindow::suspendCurrent()
{
    if (m_material < 0 || m_materials[m_material].sentences.isEmpty() || !m_cards)
        return;
    const PracticeSentence &s = m_materials[m_material].sentences[m_controller->current()];
    const std::optional<review::ReviewCard> card = m_cards->card(s.key());
    if (!card) {
        setNotice(QStringLiteral("这句还没有复习记录，不用暂停。"));
        return;
    }
    // The card's suspension is toggled. The notice below reads the old state: a card that was
    // suspended is now resumed.
    if (!m_cards->setSuspended(s.key(), !card->suspended)) {
        setNotice(QStringLiteral("没有改成：") + m_cards->errorString());
        return;
    }
    showDueInTitle();
    setNotice(card->suspended ? QStringLiteral("这句恢复复习：") + s.english
                              : QStringLiteral("这句暂停复习，不再排进今日（再按一次恢复）：") + s.english);
}

void PracticeWindow::resetCurrent()
{
    if (m_material < 0 || m_materials[m_material].sentences.isEmpty() || !m_cards)
        return;
    const PracticeSentence &s = m_materials[m_material].sentences[m_controller->current()];
    if (!m_cards->card(s.key())) {
        setNotice(QStringLiteral("这句还没有复习记录，不用重新学习。"));
        return;
    }
    // The schedule is gone for good; the log keeps every review.
    if (m_parts.dialogs.message(
            QStringLiteral("把这句当作新句重新学习吗？复习间隔从头开始，以前的复习记录仍然保留。\n\n") + s.english,
            m_parts.appTitle, MsgButtons::YesNo, MsgIcon::Question)
        != MsgAnswer::Yes)
        return;
    if (!m_cards->reset(s.key(), QDateTime::currentDateTimeUtc())) {
        setNotice(QStringLiteral("没有改成：") + m_cards->errorString());
        return;
    }
    showDueInTitle();
    setNotice(QStringLiteral("这句从头学起，今天就会排进今日：") + s.english);
}

void PracticeWindow::showListMenu(const QPoint &at)
{
    const QModelIndex index = m_list->indexAt(at);
    if (!index.isValid())
        return;
    // The clicked row becomes current first, so the menu's actions act on it.
    m_controller->select(index.data(Qt::UserRole).toInt());
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("句子菜单"));
    // The menu reuses the window's actions, so it shows their keys and runs their handlers.
    for (const char *id : {"mark", "suspendCard", "resetCard"})
        menu.addAction(m_keyActions.value(QString::fromLatin1(id)));
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void PracticeWindow::rateCurrent(int rating)
{
    if (m_material < 0 || m_materials[m_material].sentences.isEmpty() || !m_cards)
        return;
    const int current = m_controller->current();
    if (current < 0 || current >= m_materials[m_material].sentences.size())
        return;
    const SentenceKey key = m_materials[m_material].sentences[current].key();
    const QDateTime now = QDateTime::currentDateTime();
    // Any proposal is dropped as soon as a rating is given, whether taken from it or chosen
    // instead.
    m_proposal.reset();
    std::optional<review::ReviewCard> card;
    // The sentence is enrolled before it is reviewed, so a sentence that is not yet a card can be
    // rated; review runs only if enrolment returns true.
    if (m_cards->enrol(key, now.toUTC()))
        card = m_cards->review(key, review::Rating(rating), now);
    if (!card) {
        setNotice(QStringLiteral("评分没有记下：") + m_cards->errorString());
        return;
    }
    // Zero scheduled days means the card comes back later today; otherwise the notice gives the
    // days.
    const QString when = card->schedule.scheduledDays > 0 ? QStringLiteral("%1 天后").arg(card->schedule.scheduledDays)
                                                          : QStringLiteral("今天稍后");
    showDueInTitle();
    // At the last sentence the controller stays where it is, and the notice says the day's list is
    // done.
    const bool last = current + 1 >= m_materials[m_material].sentences.size();
    if (!last) {
        m_controller->next();
        beginTodaySentence();
    }
    setNotice(QStringLiteral("已评分，下次复习：") + when
              + (last ? QStringLiteral("。今日的句子都做完了。") : QString()));
}

ProgressWindow *PracticeWindow::openProgress()
{
    if (!m_parts.learner || !m_parts.learner->isOpen()) {
        setNotice(QStringLiteral("练习记录文件没有打开，没有统计可看。"));
        return nullptr;
    }
    // One progress window at a time: a second request raises the open one.
    if (m_progressWindow) {
        m_progressWindow->raise();
        m_progressWindow->activateWindow();
        return m_progressWindow;
    }
    QMap<QString, int> sizes;
    QMap<QString, QString> titles;
    for (const PracticeMaterial &m : std::as_const(m_materials)) {
        // The notebook and today's list are made of other courses' sentences, so they get no
        // statistics of their own.
        if (m.key == kNotebookKey || m.key == kTodayKey)
            continue;
        sizes.insert(m.key, int(m.sentences.size()));
        titles.insert(m.key, m.title);
    }
    m_progressWindow =
        new ProgressWindow({m_parts.learner->path(), sizes, titles, m_parts.dialogs, m_parts.appTitle}, this);
    // It deletes itself when closed.
    m_progressWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_progressWindow->show();
    // Opened by a key, it takes the keys that follow (Esc closes it), as when
    // it is opened again.
    m_progressWindow->activateWindow();
    return m_progressWindow;
}

void PracticeWindow::openSettings()
{
    // The dialog starts from the window's current keys and settings.
    PracticeKeysDialog dialog(keys(), openAtStart(), this, m_reviewSettings);
    // A cancelled dialog changes nothing.
    if (dialog.exec() == QDialog::Accepted) {
        applySettings(dialog.keys(), dialog.openAtStart());
        applyReviewSettings(dialog.reviewSettings());
    }
}

void PracticeWindow::applyReviewSettings(const review::ReviewSettings &settings)
{
    // The new settings apply at once, even if saving them fails below.
    m_reviewSettings = settings;
    if (m_parts.learner && m_parts.learner->isOpen()) {
        Preferences prefs(m_parts.learner->writes());
        if (!review::writeReviewSettings(
                settings, [&prefs](const QString &k, const QVariant &v) { return prefs.setValue(k, v); }))
            setNotice(QStringLiteral("今日复习的设置没有保存，下次启动时会恢复原样。"));
    }
}

void PracticeWindow::applySettings(const QMap<QString, QKeySequence> &keys, bool openAtStart)
{
    // The keys apply at once; they are stored only with an open database.
    setKeys(keys);
    if (m_parts.learner && m_parts.learner->isOpen()) {
        KeyBindingStore(m_parts.learner->writes()).save(storablePracticeKeys(keys));
        Preferences(m_parts.learner->writes()).setValue(kOpenAtStartKey, openAtStart);
    }
}

void PracticeWindow::addSidePanel(QWidget *panel, const QString &title)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(QStringLiteral("dock_") + panel->objectName());
    dock->setAccessibleName(title);
    // Closable, and shown again from the 显示 menu, for a narrow screen.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                      | QDockWidget::DockWidgetClosable);
    dock->setWidget(panel);
    // The panel's narrowest width, taken from its minimum width or its minimum size hint.
    const int narrowest = std::max(panel->minimumWidth(), panel->minimumSizeHint().width());
    // On a screen too narrow for the window with the panel (a laptop at
    // twice the scale) the panel starts closed, so nothing is cut off, and
    // opened it floats beside the window instead of widening it.
    if (!fitsScreenWidth(narrowest))
        dock->hide();
    // Deferred to the event loop, so the dock has finished showing or hiding, and the layout can
    // be measured, before the window is checked against the screen.
    connect(dock, &QDockWidget::visibilityChanged, this, [this, dock](bool visible) {
        QTimer::singleShot(0, this, [this, dock, visible] {
            // A panel shown docked in a window that no longer fits the screen is floated instead.
            if (visible && !dock->isFloating() && !fitsScreenWidth(0)) {
                dock->setFloating(true);
                if (const QScreen *s = screen()) {
                    const QRect room = s->availableGeometry();
                    QRect placed = dock->frameGeometry();
                    // The right and bottom edges are pulled in first, then the left and top
                    // clamped. A panel larger than the screen thus keeps its top-left corner on
                    // screen.
                    placed.moveRight(std::min(placed.right(), room.right()));
                    placed.moveBottom(std::min(placed.bottom(), room.bottom()));
                    dock->move(std::max(placed.left(), room.left()), std::max(placed.top(), room.top()));
                }
            }
            if (layout())
                layout()->activate();
            // The window itself is fitted again, whether the panel opened or closed.
            fitOnScreen();
        });
    });
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // As narrow as the panel allows: the list and the sentence keep the rest.
    if (narrowest > 0 && !dock->isHidden())
        resizeDocks({dock}, {narrowest}, Qt::Horizontal);
    // The dock's own toggle action, added to the view menu so that a closed panel can be opened
    // again.
    QAction *toggle = dock->toggleViewAction();
    toggle->setText(QStringLiteral("显示%1(&M)").arg(title));
    toggle->setObjectName(QStringLiteral("action_toggle_") + dock->objectName());
    if (m_viewMenu) {
        m_viewMenu->addSeparator();
        m_viewMenu->addAction(toggle);
    }
}

ExportDialog *PracticeWindow::openExport()
{
    ExportDialog::Sources sources;
    // The dialog gets its own copy of the materials, with the current index and the search text.
    sources.materials = m_materials;
    sources.current = m_material;
    sources.searchText = m_search ? m_search->text() : QString();
    if (m_parts.learner && m_parts.learner->isOpen()) {
        QString ignored;                           // without a review log there is nothing reviewed today
        // Pending writes are waited for, so the day's last review is in the database before it is
        // read.
        m_parts.learner->writes().waitForWrites(); // today's reviews, the last one too
        // The error text is read into `ignored` and dropped.
        sources.reviewedToday = exporting::reviewedOn(m_parts.learner->database(), QDate::currentDate(), &ignored);
        sources.takes = exporting::ExportJob::TakesSource{
            m_parts.learner->path(), QFileInfo(m_parts.learner->path()).dir().filePath(QStringLiteral("takes"))};
    }
    auto *dialog = new ExportDialog(std::move(sources), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog and returns at once; the dialog deletes itself when closed.
    dialog->open();
    return dialog;
}

void PracticeWindow::openRecipeEditor()
{
    if (!m_parts.learner || !m_parts.learner->isOpen()) {
        m_parts.dialogs.message(QStringLiteral("练习记录文件不能使用，自己的练习方案无法保存。"), m_parts.appTitle,
                                MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    RecipeStore store(m_parts.learner->writes());
    RecipeEditor editor(store, m_parts.dialogs, m_parts.appTitle, this);
    // The recipe box is reloaded after the editor closes, however it was closed.
    editor.exec();
    reloadRecipes();
}

bool PracticeWindow::openAtStart() const
{
    return m_parts.learner && opensAtStart(*m_parts.learner);
}

bool PracticeWindow::opensAtStart(LearnerDb &db)
{
    // Static, so that it can be asked with only the database; the answer is false without a stored
    // value or an open database.
    return db.isOpen() && Preferences(db.writes()).value(kOpenAtStartKey, false).toBool();
}

void PracticeWindow::setTextSize(int points)
{
    // Example: 72 plus 2 stays 72, and 10 minus 2 stays 10.
    m_textSize = std::clamp(points, kMinText, kMaxText);
    applyFonts();
    if (m_parts.learner && m_parts.learner->isOpen())
        Preferences(m_parts.learner->writes()).setValue(kTextSizeKey, m_textSize);
}

void PracticeWindow::applyFonts()
{
    QFont english = font();
    english.setPointSize(m_textSize);
    m_english->setFont(english);
    QFont chinese = font();
    // The Chinese line is four fifths of the English size, never below the minimum. Example: 20
    // gives 16; 10 gives 8, which is raised to 10.
    chinese.setPointSize(std::max(kMinText, m_textSize * 4 / 5));
    m_chinese->setFont(chinese);
}

void PracticeWindow::restoreWindow()
{
    if (m_parts.learner && m_parts.learner->isOpen()) {
        const Preferences prefs(m_parts.learner->writes());
        // A stored size outside the bounds is clamped as it is read.
        m_textSize = std::clamp(prefs.value(kTextSizeKey, m_textSize).toInt(), kMinText, kMaxText);
        const QByteArray geometry = prefs.value(kGeometryKey).toByteArray();
        // A missing or unusable stored geometry falls back to the first size.
        if (geometry.isEmpty() || !restoreGeometry(geometry))
            resize(kFirstSize);
    } else {
        resize(kFirstSize);
    }
    // Run after any restored geometry, which may come from another screen or scale.
    fitOnScreen();
    applyFonts();
}

bool PracticeWindow::fitsScreenWidth(int more) const
{
    const QScreen *s = screen();
    // Without a screen, everything is taken to fit.
    if (!s)
        return true;
    // The frame's width is 0 before the window is shown.
    const int frame = std::max(0, frameGeometry().width() - width());
    // Example: a minimum hint of 900, a panel of 400 and a frame of 16 make 1316, which does not
    // fit in a screen 1280 wide.
    return minimumSizeHint().width() + more + frame <= s->availableGeometry().width();
}

void PracticeWindow::fitOnScreen()
{
    // A size kept at another scale, or on a larger screen, fits this one.
    const QScreen *s = screen();
    if (!s)
        return;
    const QRect room = s->availableGeometry();
    QSize frame = frameGeometry().size() - size();
    if (frame.isNull())
        frame = QSize(16, 48); // not shown yet: room for a title bar and borders
    // The largest client size that leaves room for the frame.
    const QSize most = room.size() - frame;
    if (width() > most.width() || height() > most.height())
        resize(std::min(width(), most.width()), std::min(height(), most.height()));
    QRect placed(frameGeometry().topLeft(), size() + frame);
    if (!room.contains(placed)) {
        const auto within = [](int at, int low, int extent, int length) {
            // Keeps a span inside the room; a span longer than the room starts at its low edge.
            // Example: room from 0, 1280 wide, and a window 1300 wide: the upper bound max(0, -20)
            // is 0, so the window starts at 0.
            return std::clamp(at, low, std::max(low, low + extent - length));
        };
        placed.moveLeft(within(placed.left(), room.left(), room.width(), placed.width()));
        placed.moveTop(within(placed.top(), room.top(), room.height(), placed.height()));
        move(placed.topLeft());
    }
}

void PracticeWindow::saveWindow()
{
    // The material's place is saved first; rememberMaterial checks for the database itself.
    rememberMaterial();
    if (!m_parts.learner || !m_parts.learner->isOpen())
        return;
    Preferences prefs(m_parts.learner->writes());
    prefs.setValue(kGeometryKey, saveGeometry());
    prefs.setValue(kTextSizeKey, m_textSize);
}

void PracticeWindow::closeEvent(QCloseEvent *event)
{
    // Playback and the dictation stop before the state is saved, and `closed` is emitted last.
    m_controller->stop();
    m_dictation->hide();
    saveWindow();
    event->accept();
    Q_EMIT closed();
}

QString PracticeWindow::notice() const
{
    // These accessors read the labels' current text.
    return m_notice->text();
}
QString PracticeWindow::englishText() const
{
    return m_english->text();
}
QString PracticeWindow::noteText() const
{
    return m_note->text();
}

QString PracticeWindow::chineseText() const
{
    return m_chinese->text();
}
QString PracticeWindow::progressText() const
{
    return m_progress->text();
}

void PracticeWindow::setNotice(const QString &text)
{
    setStatusText(m_notice, text);
}

// ---- PracticeView ----------------------------------------------------------

void PracticeWindow::showSentence(int index, const PracticeSentence &sentence, HidingLevel level)
{
    // The pane shows what the level leaves visible, and the list's model gets the same level.
    const VisibleText visible = visibleText(sentence.english, sentence.chinese, level);
    m_model->setHiding(level);
    setStatusText(m_english, visible.english);
    setStatusText(m_chinese, visible.chinese);
    // A screen reader gets both lines as the pane's description.
    m_sentencePane->setAccessibleDescription(visible.english + QLatin1Char(' ') + visible.chinese);
    // Only beside the whole text: a note names words a hidden sentence holds.
    const bool noted = level == HidingLevel::Full && !sentence.note.isEmpty();
    m_note->setText(noted ? QStringLiteral("用法：") + sentence.note : QString());
    m_note->setVisible(noted);
    Q_EMIT sentenceShown(sentence);
    // Only a change of sentence resets the notice and saves the place; showing the same sentence
    // again, for example at a new hiding level, does neither.
    if (index != m_shownIndex) {
        // A word about what was done goes when the learner moves on.
        if (!m_controller->drillRunning() && !m_loadingMaterial)
            setNotice(m_searchNotice);
        rememberMaterial(); // so that a crash keeps the place
    }
    // Remembered so the next call can tell whether the sentence changed.
    m_shownIndex = index;
    const int row = m_model->rowOf(index);
    // A sentence that the search filters out has no row, and the list is left as it was.
    if (row >= 0) {
        // The list acts on clicks and activation only, so a current row set
        // here starts nothing; its signals stay on, or the view is never told
        // to draw the row it now has.
        m_list->setCurrentIndex(m_model->index(row));
        m_list->scrollTo(m_model->index(row));
    }
}

void PracticeWindow::showProgress(int k, int n, const QString &step)
{
    // Example: k 3 and n 10 give the third of ten sentences, followed by the step after a
    // separator when there is one.
    QString text = QStringLiteral("第 %1 / %2 句").arg(k).arg(n);
    if (!step.isEmpty())
        text += QStringLiteral(" · ") + step;
    setStatusText(m_progress, text);
}

void PracticeWindow::showState(PracticeState state)
{
    // Indexed by PracticeState's int value, so these six names follow that enum's order.
    static const QString names[] = {QStringLiteral("停止"), QStringLiteral("播放中"), QStringLiteral("暂停"),
                                    QStringLiteral("停顿"), QStringLiteral("听写"),   QStringLiteral("录音")};
    setStatusText(m_state, names[int(state)]);
    // A dictation that ended otherwise than by its own keys (the learner
    // went on to another sentence) takes its box away.
    if (state != PracticeState::Dictation && m_dictation->isVisible()) {
        // Checked before the box is hidden, since hiding it moves the focus.
        const bool hadFocus = m_dictation->isAncestorOf(QApplication::focusWidget());
        m_dictation->hide();
        if (hadFocus)
            m_sentencePane->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT stateShown(state);
}

void PracticeWindow::showSpeed(double speed)
{
    // Two decimals, as in 1.25.
    setStatusText(m_speed, QStringLiteral("语速 %1×").arg(speed, 0, 'f', 2));
    // The speed is saved with the material; while a material loads, rememberMaterial skips it.
    rememberMaterial();
    Q_EMIT speedShown(speed);
}

void PracticeWindow::startDictation(const PracticeSentence &sentence)
{
    // The panel receives the English sentence as the answer to check against.
    m_dictation->begin(sentence.english);
}

void PracticeWindow::drillEnded(bool completed)
{
    // The box is hidden whether the drill completed or was stopped; the notice tells which.
    m_dictation->hide();
    setNotice(completed ? QStringLiteral("练习完成。") : QStringLiteral("练习已停止。"));
}

void PracticeWindow::showProblem(const QString &text)
{
    // The controller's problems appear in the same notice line as every other message.
    setNotice(text);
}

} // namespace orvalen
