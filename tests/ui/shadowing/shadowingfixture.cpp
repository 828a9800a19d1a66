// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "shadowingfixture.h"

#include <cmath>

namespace orvalen::test {

namespace {
// The connection is named so that the destructor can remove exactly this one again, and each
// fixture can add it anew without clashing with the default connection.
const QString kConnection = QStringLiteral("shadowing-test");
}

// Each sample sums harmonics 1 to 8 of 150 Hz at 1/k strength, scaled by amplitude/1.5. The sample
// count truncates seconds times rate, for example 1.5 × 44100 = 66150.
TakeAudio voiceLike(double seconds, double amplitude, int rate)
{
    TakeAudio take;
    take.sampleRate = rate;
    take.samples.resize(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < take.samples.size(); ++i) {
        const double t = double(i) / rate;
        double v = 0.0;
        for (int k = 1; k <= 8; ++k)
            v += std::sin(2 * M_PI * 150 * k * t) / k;
        take.samples[i] = std::int16_t(std::lround(32767 * amplitude * v / 1.5));
    }
    return take;
}

ShadowingFixture::ShadowingFixture()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    m_db.setDatabaseName(m_dir.filePath(QStringLiteral("learner.db")));
    m_db.open();
    QString error;
    createTakesSchema(m_db, &error);
    m_store = std::make_unique<TakeStore>(m_db, takesFolder());
    // The model sentence: 1.5 s of voice between two silences.
    TakeAudio model = voiceLike(1.5, 0.4);
    // At the default 44100 Hz, 22050 zeros are half a second, so the model file lasts 2.5 s, with
    // voice from 0.5 s to 2.0 s.
    model.samples.insert(model.samples.begin(), 22050, 0);
    model.samples.insert(model.samples.end(), 22050, 0);
    writeTakeFile(m_dir.filePath(QStringLiteral("model.wav")), model, &error);
}

ShadowingFixture::~ShadowingFixture()
{
    // The order matters. The sessions hold a reference to the store, so the rooms go first. The
    // store was built over m_db, so it goes before the database closes. Qt's removeDatabase
    // expects no QSqlDatabase handle to still refer to the connection, hence the empty assignment
    // first.
    m_rooms.clear();
    m_store.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

std::unique_ptr<ShadowingPanel> ShadowingFixture::makePanel()
{
    // Each call builds a fresh session over the same store and folder. A second panel therefore
    // sees the takes kept by the first, as after a restart.
    auto room = std::make_unique<Room>();
    room->session = std::make_unique<TakeSession>(*m_store, room->capture, room->work, playback, room->clock);
    room->capture.attach(*room->session);
    auto panel = std::make_unique<ShadowingPanel>(*room->session, dialogs, QStringLiteral("Orvalen"));
    room->session->setSentence(sentence());
    m_rooms.push_back(std::move(room));
    return panel;
}

ShadowingSentence ShadowingFixture::sentence() const
{
    // The span 0 to 250 covers the whole 2.5 s file if positions count hundredths of a second, as
    // the click test expects (125 for 1.25 s).
    return {QStringLiteral("900"), 3, 17, m_dir.filePath(QStringLiteral("model.wav")), 0, 250};
}

} // namespace orvalen::test
