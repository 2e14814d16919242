/*
 * Tests the string command interface: each command goes through mciSendString, and the test checks
 * the code it returns, the text it writes back and the mode that "status <alias> mode" reports.
 * Songs are tiny format-0 MIDI files built in memory and written into the scratch directory. After
 * every test the fixture closes all aliases and frees the clip player, so no alias or device
 * carries over. Playback tests poll the mode and let Qt events run between polls, against an upper
 * time bound.
 */
#include "binary_bytes.h"
#include "platform/audio/mci.h"
#include "platform/audio/mixer_device.h"
#include "platform/audio/vbmp3.h"
#include "scratch_test.h"
#include "sound_threads.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace platform::audio;

// Encodes n as a MIDI variable-length quantity: seven bits a byte, most significant group first,
// with the high bit set on every byte but the last. For example, 192 gives 0x81 0x40, and 0 gives
// a single 0x00 byte.
QByteArray vlq(quint32 n) {
    QByteArray b(1, char(n & 0x7F));
    while (n >>= 7)
        b.prepend(char(0x80 | (n & 0x7F)));
    return b;
}

// A format-0 song of one note of the given length (480 ticks a beat at 120 beats a minute).
QByteArray song(int noteMs) {
    // Note-on at delta 0, note-off after the note's length in ticks, then end of track. At 480
    // ticks a beat and 500 ms a beat, ms*480/500 converts: 500 ms gives 480 ticks and 200 ms gives
    // 192.
    const QByteArray track = QByteArray("\x00\x90\x3C\x64", 4) + vlq(quint32(noteMs * 480 / 500)) +
                             QByteArray("\x80\x3C\x40\x00\xFF\x2F\x00", 7);
    return smf(track);
}

// On failure this gives "error N" instead of a mode, so a comparison against "playing" or
// "stopped" fails and shows the code.
QString mode(const QString& alias) {
    QString answer;
    const int code = mciSendString(QStringLiteral("status %1 mode").arg(alias), &answer);
    return code == 0 ? answer : QStringLiteral("error %1").arg(code);
}

class Mci : public ScratchTest {
protected:
    // Every test reopens aliases such as ATYPE, so closing them all here keeps the next test's
    // open from failing as an alias in use.
    void TearDown() override {
        mciSendString(QStringLiteral("close all"), nullptr);
        vbmp3_free();
    }

    int send(const QString& command) { return mciSendString(command, nullptr); }

    // Waits, letting timers run, until the alias stops; how long that took, or -1 past the bound.
    qint64 msUntilStopped(const QString& alias, int boundMs) {
        QElapsedTimer t;
        t.start();
        // Any mode other than "playing" ends the wait, including an "error N" string, so an alias
        // that is no longer open counts as stopped.
        while (mode(alias) == QLatin1String("playing")) {
            if (t.elapsed() > boundMs)
                return -1;
            // qWait processes events while it waits, which a plain sleep would not.
            QTest::qWait(20);
        }
        return t.elapsed();
    }
};

TEST_F(Mci, CommandsThatCannotBeCarriedOutGiveTheirCodes) {
    const QString mid = write(QStringLiteral("a.mid"), song(200));
    const QString wav = write(QStringLiteral("a.wav"), "RIFF");
    const QString fake = write(QStringLiteral("fake.mid"), "not a song");
    // The duplicate case below opens under lowercase "atype" and still gets kMciAliasInUse, so
    // aliases match without regard to case.
    ASSERT_EQ(send(QStringLiteral("open \"%1\" alias ATYPE").arg(mid)), 0);
    // a.wav holds only "RIFF". With no type it has no device for its extension, as waveaudio it is
    // an unsupported device, and as sequencer it cannot load. fake.mid has a song's extension but
    // holds no song.
    const struct {
        QString command;
        int code;
    } cases[] = {
        {QString(), kMciUnknownCommand},
        {QStringLiteral("   "), kMciUnknownCommand},
        {QStringLiteral("dance ATYPE"), kMciUnknownCommand},
        {QStringLiteral("play"), kMciMissingParameter},
        {QStringLiteral("open \"%1 alias B").arg(mid), kMciMissingQuote},
        {QStringLiteral("open \"%1\" alias").arg(mid), kMciMissingParameter},
        {QStringLiteral("open \"%1\" alias atype").arg(mid), kMciAliasInUse},
        {QStringLiteral("open \"%1\" alias B").arg(dir_.filePath(QStringLiteral("none.mid"))),
         kMciFileNotFound},
        {QStringLiteral("open \"%1\" alias B").arg(wav), kMciNoDeviceForExtension},
        {QStringLiteral("open \"%1\" type waveaudio alias B").arg(wav), kMciUnsupportedDevice},
        {QStringLiteral("open \"%1\" type sequencer alias B").arg(wav), kMciCannotLoad},
        {QStringLiteral("open \"%1\" alias B").arg(fake), kMciCannotLoad},
        {QStringLiteral("open \"%1\" alias B loudly").arg(mid), kMciBadParameter},
        {QStringLiteral("status NOPE mode"), kMciDeviceNotOpen},
        {QStringLiteral("play NOPE"), kMciDeviceNotOpen},
        {QStringLiteral("close NOPE"), kMciDeviceNotOpen},
        {QStringLiteral("status ATYPE"), kMciMissingParameter},
        {QStringLiteral("status ATYPE length"), kMciUnsupportedItem},
        {QStringLiteral("play ATYPE wait"), kMciBadParameter},
        {QStringLiteral("play ATYPE to soon"), kMciBadInteger},
        {QStringLiteral("play ATYPE to -5"), kMciBadInteger},
        {QStringLiteral("play ATYPE from 100"), kMciCannotSeek},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // Pre-filling the answer checks that a failing command clears the output rather than
        // leaving earlier text in it.
        QString answer = QStringLiteral("left over");
        EXPECT_EQ(mciSendString(c.command, &answer), c.code);
        EXPECT_TRUE(answer.isEmpty());
        QString text;
        // Each failing code must also map to a non-empty error text.
        EXPECT_TRUE(mciGetErrorString(c.code, &text));
        EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_EQ(mode(QStringLiteral("ATYPE")), QStringLiteral("stopped")); // nothing above disturbed it
}

TEST_F(Mci, EveryCodeHasItsText) {
    QString text;
    EXPECT_TRUE(mciGetErrorString(0, &text));
    // Codes from kMciUnknownCommand through kMciCannotPlay must each have text, and the success
    // code 0 does too. One past the range and -1 both return false.
    for (int code = kMciUnknownCommand; code <= kMciCannotPlay; ++code) {
        text.clear();
        EXPECT_TRUE(mciGetErrorString(code, &text)) << code;
        EXPECT_FALSE(text.isEmpty()) << code;
    }
    EXPECT_FALSE(mciGetErrorString(kMciCannotPlay + 1, &text));
    EXPECT_FALSE(mciGetErrorString(-1, &text));
}

// The playback group: SDL's dummy driver stands in for the sound card and takes the song's real time.
TEST_F(Mci, SongPlaysToItsEndFromMemory) {
    // A space in the name and an upper-case extension check quoting, and check that the extension
    // matches without regard to case.
    const QString path = write(QStringLiteral("song one.MID"), song(500));
    ASSERT_EQ(send(QStringLiteral("open \"%1\" alias ATYPE").arg(path)), 0);
    // Deleting the file before play shows that open already holds the whole song.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(mode(QStringLiteral("atype")), QStringLiteral("stopped"));
    ASSERT_EQ(send(QStringLiteral("PLAY ATYPE")), 0);
    EXPECT_EQ(mode(QStringLiteral("ATYPE")), QStringLiteral("playing"));
    const qint64 ms = msUntilStopped(QStringLiteral("ATYPE"), 10000);
    ASSERT_GE(ms, 0) << "the song never ended";
    // The note lasts 500 ms; the 400 ms floor leaves room for polling slack but fails a song that
    // ends at once.
    EXPECT_GE(ms, 400);
    EXPECT_EQ(send(QStringLiteral("close ATYPE")), 0);
    EXPECT_EQ(send(QStringLiteral("status ATYPE mode")), kMciDeviceNotOpen);
}

TEST_F(Mci, PlayToStopsTheSongThereAndStopHoldsIt) {
    // The .dat extension names no device, so the explicit "type sequencer" is what lets this open.
    ASSERT_EQ(send(QStringLiteral("open \"%1\" type sequencer alias long")
                       .arg(write(QStringLiteral("long.dat"), song(20000)))),
              0);
    ASSERT_EQ(send(QStringLiteral("play long to 300")), 0);
    EXPECT_EQ(mode(QStringLiteral("long")), QStringLiteral("playing"));
    const qint64 ms = msUntilStopped(QStringLiteral("long"), 5000);
    ASSERT_GE(ms, 0);
    // The song runs 20 s, so stopping within the bound shows "to 300" ended it early, and the
    // floor shows it did play for a while.
    EXPECT_GE(ms, 250);
    // Playing from 0 after the earlier end restarts the song. Stop must then hold, and the second
    // check after 100 ms shows no event started it again.
    ASSERT_EQ(send(QStringLiteral("play long from 0")), 0);
    EXPECT_EQ(mode(QStringLiteral("long")), QStringLiteral("playing"));
    ASSERT_EQ(send(QStringLiteral("stop long")), 0);
    EXPECT_EQ(mode(QStringLiteral("long")), QStringLiteral("stopped"));
    QTest::qWait(100);
    EXPECT_EQ(mode(QStringLiteral("long")), QStringLiteral("stopped"));
}

TEST_F(Mci, TheSongStartedLastIsTheOneThatPlays) {
    const QString path = write(QStringLiteral("a.mid"), song(20000));
    ASSERT_EQ(send(QStringLiteral("open \"%1\" alias one").arg(path)), 0);
    ASSERT_EQ(send(QStringLiteral("open \"%1\" alias two").arg(path)), 0);
    ASSERT_EQ(send(QStringLiteral("play one")), 0);
    ASSERT_EQ(send(QStringLiteral("play two")), 0);
    // Starting the second song stopped the first, so only one song sounds at a time.
    EXPECT_EQ(mode(QStringLiteral("one")), QStringLiteral("stopped"));
    EXPECT_EQ(mode(QStringLiteral("two")), QStringLiteral("playing"));
    EXPECT_EQ(send(QStringLiteral("close all")), 0);
    EXPECT_EQ(send(QStringLiteral("status two mode")), kMciDeviceNotOpen);
}

TEST_F(Mci, ClipAndSongSoundTogether) {
    const auto fixture = std::filesystem::path(MORVIK_AUDIO_FIXTURES) / "tone.mp3";
    ASSERT_EQ(
        send(QStringLiteral("open \"%1\" alias ATYPE").arg(write(QStringLiteral("a.mid"), song(20000)))), 0);
    ASSERT_EQ(send(QStringLiteral("play ATYPE")), 0);
    // The MP3 clip starts while the song plays; both report playing at once.
    ASSERT_TRUE(vbmp3_open(QString::fromStdString(fixture.string())));
    ASSERT_TRUE(vbmp3_play());
    EXPECT_EQ(vbmp3_getState(), 1);
    EXPECT_EQ(mode(QStringLiteral("ATYPE")), QStringLiteral("playing"));
    vbmp3_free(); // the song keeps the device
    EXPECT_EQ(mode(QStringLiteral("ATYPE")), QStringLiteral("playing"));
}

// An open song holds the device, even once it has ended; closed, it lets the device go, and the next
// song opens it again and plays to its end.
TEST_F(Mci, AnOpenSongHoldsTheDeviceAndTheNextOneOpensItAgain) {
    namespace device = platform::audio::device;
    const QString path = write(QStringLiteral("a.mid"), song(300));
    // Two rounds show that the device, once let go, opens again for the next song and plays it
    // fully.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(send(QStringLiteral("open \"%1\" alias ATYPE").arg(path)), 0);
        ASSERT_EQ(send(QStringLiteral("play ATYPE")), 0);
        const qint64 ms = msUntilStopped(QStringLiteral("ATYPE"), 10000);
        ASSERT_GE(ms, 0) << "the song never ended";
        EXPECT_GE(ms, 250);
        // With the song ended but still open, letting go leaves the device held. Only after close
        // do letGo and settle release it and leave no SDL sound threads.
        device::letGo();
        EXPECT_TRUE(device::isOpen());
        ASSERT_EQ(send(QStringLiteral("close ATYPE")), 0);
        device::letGo();
        device::settle();
        EXPECT_FALSE(device::isOpen());
        EXPECT_EQ(soundThreads(), QStringList());
    }
}

} // namespace
