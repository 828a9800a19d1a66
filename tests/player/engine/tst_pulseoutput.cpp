// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The sound device's output on its own, on the tests' sound server: a
// change of format replaces the stream while the server still owes answers
// to drains asked of the old one (C, then T while the comparison plays out),
// and nothing it answers later may reach memory the output has let go. The
// AddressSanitizer build is where a fault here shows.
#include "player/engine/pulseoutput.h"

#include <QTest>

#include <algorithm>
#include <vector>

using namespace orvalen;

namespace {

// Writes `ms` of a low constant level (what is written does not matter,
// only that the server holds it) and returns the frames written. The server
// takes more than the stream's target at once, so nothing here waits.
std::int64_t writeFor(PulseOutput &output, const PcmFormat &format, int ms)
{
    const std::int64_t wanted = std::int64_t(format.sampleRate) * ms / 1000;
    const std::vector<std::int16_t> frames(std::size_t(wanted * format.channels), 64);
    return output.write(frames.data(), wanted);
}

} // namespace

class TestPulseOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(PulseOutput::isAvailable(), "needs the sound server of the tests (scripts/sound-server.sh)");
    }

    // The model's format and the take's, one after the other, each run
    // ended by a drain the server has not answered yet when the next run
    // replaces the stream; now and then the same format again (a flush)
    // and a stop between.
    void streamChangesWithDrainsInFlight()
    {
        const PcmFormat model{44100, 2};
        const PcmFormat take{16000, 1};
        PulseOutput output;
        int changes = 0;
        for (int i = 0; i < 60; ++i) {
            // model, take, take, model, model, …: a new stream every other run
            const PcmFormat &format = ((i + 1) / 2) % 2 ? take : model;
            const int before = output.streamsOpened();
            QVERIFY2(output.start(format), qPrintable(output.errorString()));
            if (output.streamsOpened() != before)
                ++changes;
            QVERIFY(writeFor(output, format, 60) > 0);
            output.endOfInput(); // the drain is still owed when the next start comes
            if (i % 7 == 6)
                output.stop();
        }
        QVERIFY(changes >= 30);
        QCOMPARE(output.streamsOpened(), changes);

        // Drains still do their work after all that: the last run is heard
        // to its end.
        QVERIFY(output.start(take));
        const std::int64_t written = writeFor(output, take, 100);
        QVERIFY(written > 0);
        output.endOfInput();
        QTRY_COMPARE_WITH_TIMEOUT(output.framesHeard(), written, 5000);
        QVERIFY(!output.hasFailed());
    }
};

QTEST_GUILESS_MAIN(TestPulseOutput)
#include "tst_pulseoutput.moc"
