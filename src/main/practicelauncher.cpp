// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/practicelauncher.h"

#include "app/dialogs.h"
#include "learner/takestore.h"
#include "main/practicelibrary.h"
#include "main/practicetakes.h"
#include "material/materialdb.h"
#include "material/rowkeys.h"
#include "material/sentencelist.h"
#include "player/engine/audioplayer.h"
#include "practice/playerpracticeengine.h"
#include "import/analysisaudio.h"
#include "ui/practice/boundarydialog.h"
#include "ui/practice/boundaryeditor.h"
#include "ui/practice/flagtext.h"
#include "ui/practice/importwizard.h"
#include "ui/practice/practicewindow.h"

#ifdef ORVALEN_HAVE_MPRIS
#include "practice/mpris/practicempris.h"
#endif

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace orvalen {

namespace {

constexpr int kImportedFilesReadAhead = 4;

// The notebook mark of a course sentence, through the sentence database's
// own marking (by the record's Chinese text, one transaction).
bool markInNotebook(const AppContext &app, Dialogs &dialogs, const PracticeSentence &s, bool flag)
{
    SentenceList one;
    one.append(SentenceRow{QStringLiteral("1"), s.chinese, s.english, s.course, s.end, std::nullopt});
    MaterialDb db(app, dialogs);
    return db.MarkNotebook(one, 1, flag);
}

} // namespace

PracticeLauncher::PracticeLauncher(const AppContext &app, Dialogs &dialogs, AudioPlayer &mainPlayer,
                                   QString learnerFolder, std::unique_ptr<AudioPlayer> practicePlayer)
    : m_app(app), m_dialogs(dialogs), m_mainPlayer(mainPlayer),
      m_db(learnerFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : learnerFolder),
      m_player(practicePlayer ? std::move(practicePlayer) : std::make_unique<AudioPlayer>()),
      m_engine(std::make_unique<PlayerPracticeEngine>(*m_player)), m_clock(std::make_unique<TimerPracticeClock>())
{
    connect(m_engine.get(), &PlayerPracticeEngine::aboutToPlay, this, [this] {
        if (m_mainPlayer.state() == AudioPlayer::State::Playing)
            m_mainPlayer.Pause();
    });
    connect(&m_mainPlayer, &AudioComponent::PositionChanged, this, [this] {
        if (m_window && m_engine->isPlaying())
            m_window->controller().play(); // pauses it
    });
}

PracticeLauncher::~PracticeLauncher()
{
    // The media keys point at the controller, the controller at the engine
    // and the clock: in that order they go.
    m_mpris.reset();
    if (m_takes)
        m_takes->detach();
    m_window.reset();
    m_takes.reset();
}

bool PracticeLauncher::mediaKeysRegistered() const
{
    return m_mpris != nullptr;
}

void PracticeLauncher::openDatabase()
{
    // A file another program holds is tried again each time the window is
    // opened, until the window is made; the learner hears of it once.
    if (m_db.isOpen() || (m_dbTried && (m_dbState != LearnerDbStatus::State::Locked || m_window)))
        return;
    const bool told = m_dbTried && m_dbState == LearnerDbStatus::State::Locked;
    m_dbTried = true;
    // Records of before the sentence ids name rows of the learner's sentence
    // database: the migration places them through it.
    m_db.setRowKeys(rowKeysOf(m_app.learnerFile(u"cEnglish.mdb")));
    const LearnerDbStatus status = m_db.open();
    m_dbState = status.state;
    if (!status.message.isEmpty() && !(told && status.state == LearnerDbStatus::State::Locked))
        m_dialogs.message(status.message, m_app.AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);
}

void PracticeLauncher::startUp()
{
    openDatabase();
    if (m_db.isOpen() && PracticeWindow::opensAtStart(m_db))
        open();
}

void PracticeLauncher::open()
{
    openDatabase();
    if (!m_window) {
        m_window = std::make_unique<PracticeWindow>(
            PracticeWindowParts{*m_engine, *m_clock, m_dialogs, m_app.AppTitle, &m_db,
                                [this](const PracticeSentence &s, bool flag) { return markNotebook(s, flag); }});
        PracticeController &c = m_window->controller();
        connect(m_engine.get(), &PlayerPracticeEngine::spanEnded, m_window.get(), [&c] { c.spanEnded(); });
        connect(m_clock.get(), &TimerPracticeClock::elapsed, m_window.get(), [&c] { c.gapElapsed(); });
        // A lost sound output is told here, where the learner was listening,
        // as the main window tells its own.
        connect(m_engine.get(), &PlayerPracticeEngine::outputLost, m_window.get(), [&c] { c.outputLost(); });
        // The takes and the imported courses are kept in the learner
        // database: without it the window goes without both.
        if (m_db.isOpen()) {
            const QDir folder = QFileInfo(m_db.path()).dir();
            m_takes = std::make_unique<PracticeTakes>(
                *m_engine, *m_window,
                std::make_unique<TakeStore>(m_db.database(), folder.filePath(QStringLiteral("takes"))), m_dialogs,
                m_app.AppTitle, m_db.writes());
            m_library = std::make_unique<PracticeLibrary>(m_db, folder.filePath(QStringLiteral("imported")));
            connect(m_window.get(), &PracticeWindow::importRequested, this, &PracticeLauncher::openImport);
            connect(m_window.get(), &PracticeWindow::boundaryEditRequested, this,
                    &PracticeLauncher::openBoundaryEditor);
            // A course imported by the course tool while the window runs
            // joins the picker when the learner comes back to the window.
            m_window->installEventFilter(this);
        }
#ifdef ORVALEN_HAVE_MPRIS
        auto mpris = std::make_unique<PracticeMpris>(c, [this] { open(); });
        // No session bus, or another copy holds the name: the window works
        // without media keys.
        if (mpris->registerOn(QDBusConnection::sessionBus())) {
            PracticeMpris *keys = mpris.get();
            connect(m_window.get(), &PracticeWindow::stateShown, keys,
                    [keys](PracticeState state) { keys->stateChanged(state); });
            connect(m_window.get(), &PracticeWindow::sentenceShown, keys, [keys] { keys->sentenceChanged(); });
            connect(m_window.get(), &PracticeWindow::speedShown, keys, [keys] { keys->speedChanged(); });
            m_mpris = std::move(mpris);
        }
#endif
        loadMaterials();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PracticeLauncher::loadMaterials()
{
    auto *watcher = new QFutureWatcher<QVector<PracticeMaterial>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!m_window)
            return;
        QVector<PracticeMaterial> materials = watcher->result();
        // The library is a handful of rows in the learner database, read
        // where that database is open.
        if (m_library) {
            materials += m_library->materials();
            refreshNotebook(materials); // their marks too
            // Their long audio files are read ahead as the trainer reads its
            // courses, so that the first sentence played opens at once. The
            // two built-in courses keep their places among the indexes kept.
            for (const QString &audio : m_library->longAudioFiles(kImportedFilesReadAhead))
                AudioPlayer::prefetch(audio);
        }
        m_window->setMaterials(materials);
        // Back to the course the learner was mending.
        for (int i = 0; !m_reselect.isEmpty() && i < materials.size(); ++i)
            if (materials[i].key == m_reselect)
                m_window->chooseMaterial(i);
        m_reselect.clear();
        m_loaded = true;
        Q_EMIT materialsReady();
    });
    // A copy of the folder names: the worker reads files, nothing of ours.
    const AppContext app = m_app;
    watcher->setFuture(QtConcurrent::run([app] { return loadBuiltInMaterials(app); }));
}

bool PracticeLauncher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::WindowActivate)
        addNewCourses();
    return QObject::eventFilter(watched, event);
}

void PracticeLauncher::addNewCourses()
{
    if (!m_window || !m_library || !m_loaded)
        return;
    QSet<QString> known;
    for (const PracticeMaterial &m : m_window->materials())
        known.insert(m.key);
    bool anyNew = false;
    for (const QString &key : m_library->courseKeys())
        anyNew = anyNew || !known.contains(key);
    if (!anyNew)
        return;
    QVector<PracticeMaterial> added;
    for (PracticeMaterial &m : m_library->materials())
        if (!known.contains(m.key))
            added.push_back(std::move(m));
    m_window->addMaterials(added);
}

bool PracticeLauncher::markNotebook(const PracticeSentence &sentence, bool flag)
{
    if (!PracticeLibrary::holds(sentence))
        return markInNotebook(m_app, m_dialogs, sentence, flag);
    if (m_library && m_library->setMarked(sentence, flag))
        return true;
    m_dialogs.message(QStringLiteral("由于出错没有成功！"), m_app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

void PracticeLauncher::openImport()
{
    if (!m_window || !m_library)
        return;
    auto *wizard = new ui::ImportWizard(m_dialogs, m_window.get());
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // The copy is made by the import's worker, so adding the course is short.
    wizard->setCopyFolder(m_library->audioFolder());
    // Added by the learner database's writer: the window only hears how it went.
    connect(wizard, &ui::ImportWizard::courseAccepted, this, [this](const import::NewCourse &course) {
        m_library->add(course, this, [this](const QString &key, const QString &error) {
            if (key.isEmpty()) {
                m_dialogs.message(QStringLiteral("导入没有成功，什么也没有加入：") + ui::systemReasonsForLearner(error),
                                  m_app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
                return;
            }
            loadMaterials();
        });
    });
    // The editor's "the 2 s before / after the boundary", on the window's
    // own engine, with any drill stopped first.
    connect(wizard->editor(), &ui::BoundaryEditor::playRequested, this,
            [this, wizard](std::int64_t from, std::int64_t to) {
                m_window->controller().stop();
                m_engine->playSpan(wizard->course().audioPath, std::int32_t(from), std::int32_t(to), 1.0);
            });
    m_importWizard = wizard;
    wizard->show();
}

} // namespace orvalen

namespace orvalen {

namespace {

struct CourseWaveform {
    std::int64_t units = 0;
    std::vector<float> peaks;
    QString error;
};

} // namespace

void PracticeLauncher::openBoundaryEditor(const QString &key)
{
    const auto id = import::LibraryStore::courseIdOfKey(key);
    if (!m_window || !m_library || !id)
        return;
    if (m_boundaryDialog) {
        m_boundaryDialog->raise();
        m_boundaryDialog->activateWindow();
        return;
    }
    const std::optional<import::LibraryCourse> course = m_library->course(*id);
    if (!course) {
        m_dialogs.message(QStringLiteral("找不到这个导入的材料。"), m_app.AppTitle, MsgButtons::Ok,
                          MsgIcon::Exclamation);
        return;
    }
    auto *dialog = new ui::BoundaryDialog(m_dialogs, course->name, m_library->sentences(*id), m_window.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString audio = course->audioPath;
    connect(dialog->editor(), &ui::BoundaryEditor::playRequested, this,
            [this, audio](std::int64_t from, std::int64_t to) {
                m_window->controller().stop();
                m_engine->playSpan(audio, std::int32_t(from), std::int32_t(to), 1.0);
            });
    connect(dialog, &QDialog::accepted, this, [this, dialog, key, id = *id] {
        m_library->replaceSentences(id, dialog->editor()->sentences(), this, [this, key](const QString &error) {
            if (!error.isEmpty()) {
                m_dialogs.message(QStringLiteral("边界没有保存成功：") + ui::systemReasonsForLearner(error),
                                  m_app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
                return;
            }
            m_reselect = key;
            loadMaterials();
        });
    });
    // The waveform is the whole recording decoded: on a worker, given up
    // when the dialog closes first.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    connect(dialog, &QObject::destroyed, this, [cancel] { *cancel = true; });
    auto *watcher = new QFutureWatcher<CourseWaveform>(dialog);
    connect(watcher, &QFutureWatcherBase::finished, dialog, [dialog, watcher] {
        CourseWaveform wave = watcher->result();
        if (wave.error.isEmpty())
            dialog->setAudio(wave.units, std::move(wave.peaks));
        else
            dialog->audioFailed(wave.error);
    });
    watcher->setFuture(QtConcurrent::run([audio, cancel] {
        const MonoDecode decoded = decodeMono(audio, import::analysisRequest(*cancel));
        CourseWaveform wave;
        wave.units = decoded.spanUnits;
        wave.error = import::analysisFailure(audio, decoded);
        if (decoded.ok() && wave.error.isEmpty())
            wave.peaks = import::unitPeaks(decoded.signal.samples);
        return wave;
    }));
    m_boundaryDialog = dialog;
    dialog->show();
}

} // namespace orvalen
