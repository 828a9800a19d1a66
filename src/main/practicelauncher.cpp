#include "main/practicelauncher.h"

#include "app/dialogs.h"
#include "learner/takestore.h"
#include "main/practicelibrary.h"
#include "main/practicetakes.h"
#include "material/materialdb.h"
#include "material/sentencelist.h"
#include "player/engine/audioplayer.h"
#include "practice/playerpracticeengine.h"
#include "ui/practice/boundaryeditor.h"
#include "ui/practice/importwizard.h"
#include "ui/practice/practicewindow.h"

#ifdef ORVALEN_HAVE_MPRIS
#include "practice/mpris/practicempris.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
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
    : m_app(app),
      m_dialogs(dialogs),
      m_mainPlayer(mainPlayer),
      m_db(learnerFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                   : learnerFolder),
      m_player(practicePlayer ? std::move(practicePlayer) : std::make_unique<AudioPlayer>()),
      m_engine(std::make_unique<PlayerPracticeEngine>(*m_player)),
      m_clock(std::make_unique<TimerPracticeClock>())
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
    if (m_dbTried)
        return;
    m_dbTried = true;
    const LearnerDbStatus status = m_db.open();
    if (!status.message.isEmpty())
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
        m_window = std::make_unique<PracticeWindow>(PracticeWindowParts{
            *m_engine, *m_clock, m_dialogs, m_app.AppTitle, &m_db,
            [this](const PracticeSentence &s, bool flag) { return markNotebook(s, flag); }});
        PracticeController &c = m_window->controller();
        connect(m_engine.get(), &PlayerPracticeEngine::spanEnded, m_window.get(), [&c] { c.spanEnded(); });
        connect(m_clock.get(), &TimerPracticeClock::elapsed, m_window.get(), [&c] { c.gapElapsed(); });
        // The takes and the imported courses are kept in the learner
        // database: without it the window goes without both.
        if (m_db.isOpen()) {
            const QDir folder = QFileInfo(m_db.path()).dir();
            m_takes = std::make_unique<PracticeTakes>(
                *m_engine, *m_window, std::make_unique<TakeStore>(m_db.database(), folder.filePath(QStringLiteral("takes"))));
            m_library = std::make_unique<PracticeLibrary>(m_db, folder.filePath(QStringLiteral("imported")));
            connect(m_window.get(), &PracticeWindow::importRequested, this, &PracticeLauncher::openImport);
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
            // Their long audio files are read ahead as the trainer reads its
            // courses, so that the first sentence played opens at once. The
            // two built-in courses keep their places among the indexes kept.
            for (const QString &audio : m_library->longAudioFiles(kImportedFilesReadAhead))
                AudioPlayer::prefetch(audio);
        }
        m_window->setMaterials(materials);
        m_loaded = true;
        Q_EMIT materialsReady();
    });
    // A copy of the folder names: the worker reads files, nothing of ours.
    const AppContext app = m_app;
    watcher->setFuture(QtConcurrent::run([app] { return loadBuiltInMaterials(app); }));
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
    connect(wizard, &ui::ImportWizard::courseAccepted, this, [this](const import::NewCourse &course) {
        if (m_library->add(course).isEmpty()) {
            m_dialogs.message(QStringLiteral("导入没有成功：") + m_library->error(), m_app.AppTitle, MsgButtons::Ok,
                              MsgIcon::Critical);
            return;
        }
        loadMaterials();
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
