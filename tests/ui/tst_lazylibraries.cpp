// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The decoding, analysis, MIDI, recognition and packing libraries, linked as
// the trainer links them: not loaded when the program starts, loaded by the
// first call into them (or by asking whether they can be), and the calls
// reach the libraries' own functions. A library that cannot be opened is
// reported, not fatal.
#include "app/optionallibrary.h"
#include "import/speechrecognizer.h"
#include "main/lazylibraries.h"

extern "C" {
#include <aubio/aubio.h>
#include <fluidsynth.h>
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <zip.h>
}

#include <QTemporaryFile>
#include <QTest>

#include <link.h>

#include <utility>
#include <vector>

class TestLazyLibraries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadedOnFirstCall_data();
    void loadedOnFirstCall();
    void missingLibraryIsReported();
};

namespace {

// Whether a library whose file name begins with name is in the process.
bool loaded(const QByteArray &name)
{
    bool found = false;
    std::pair<const QByteArray *, bool *> look(&name, &found);
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *look = static_cast<std::pair<const QByteArray *, bool *> *>(data);
            const QByteArray path(info->dlpi_name);
            if (path.mid(path.lastIndexOf('/') + 1).startsWith(*look->first))
                *look->second = true;
            return 0;
        },
        &look);
    return found;
}

} // namespace

void TestLazyLibraries::loadedOnFirstCall_data()
{
    QTest::addColumn<QByteArray>("soname");
    QTest::addColumn<std::function<void()>>("call");

    QTest::addRow("FFmpeg") << QByteArray("libavcodec.so.") << std::function<void()>([] {
        QCOMPARE(QByteArray(avcodec_get_name(AV_CODEC_ID_MP3)), QByteArray("mp3"));
        char text[64] = {};
        QCOMPARE(av_strerror(AVERROR_EOF, text, sizeof text), 0);
        QCOMPARE(QByteArray(text), QByteArray("End of file"));
    });
    QTest::addRow("aubio") << QByteArray("libaubio.so.") << std::function<void()>([] {
        fvec_t *frame = new_fvec(512);
        QVERIFY(frame);
        QCOMPARE(frame->length, uint_t(512));
        del_fvec(frame);
    });
    QTest::addRow("FluidSynth") << QByteArray("libfluidsynth.so.") << std::function<void()>([] {
        QTemporaryFile notMidi;
        QVERIFY(notMidi.open());
        notMidi.write("RIFF....WAVE");
        notMidi.flush();
        QVERIFY(!fluid_is_midifile(notMidi.fileName().toLocal8Bit().constData()));
        notMidi.resize(0);
        notMidi.write(QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60", 14));
        notMidi.flush();
        QVERIFY(fluid_is_midifile(notMidi.fileName().toLocal8Bit().constData()));
    });
    QTest::addRow("PocketSphinx") << QByteArray("libpocketsphinx.so.") << std::function<void()>([] {
        QCOMPARE(orvalen::missingLibrary(orvalen::OptionalLibrary::SpeechRecognition), QString());
        // The import's whole path through the library: configured from a
        // list, started, fed and read back.
        orvalen::import::SpeechRecognizer recognizer;
        QVERIFY2(recognizer.isOk(), qPrintable(recognizer.error()));
        const std::vector<float> silence(8000, 0.0f);
        QCOMPARE(recognizer.recognizeText(silence.data(), silence.size()), QString());
    });
    QTest::addRow("libzip") << QByteArray("libzip.so.") << std::function<void()>([] {
        QCOMPARE(orvalen::missingLibrary(orvalen::OptionalLibrary::Zip), QString());
        zip_error_t error;
        zip_error_init_with_code(&error, ZIP_ER_NOENT);
        QCOMPARE(QByteArray(zip_error_strerror(&error)), QByteArray("No such file"));
        zip_error_fini(&error);
    });
}

void TestLazyLibraries::loadedOnFirstCall()
{
    QFETCH(QByteArray, soname);
    QFETCH(std::function<void()>, call);
    QVERIFY2(!loaded(soname), soname.constData());
    call();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(loaded(soname), soname.constData());
}

void TestLazyLibraries::missingLibraryIsReported()
{
    const orvalen::LazyLibraries group("gone loaded", "libgone9", {"libc.so.6", "libgone.so.9"});
    QVERIFY(group.missing());
    const QByteArray missing(group.missing());
    QVERIFY2(missing.startsWith("libgone.so.9: "), missing.constData());
    QVERIFY2(missing.endsWith(" (install libgone9)"), missing.constData());
    // What was found can still be called.
    QVERIFY(group.symbol("strlen"));
}

QTEST_GUILESS_MAIN(TestLazyLibraries)
#include "tst_lazylibraries.moc"
