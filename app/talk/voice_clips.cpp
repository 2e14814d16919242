#include "voice_clips.h"

#include "app/state/Module1.h"
#include "app/state/flag.h"
#include "app/state/speak.h"
#include "app/window/stage.h"
#include "platform/audio/vbmp3.h"
#include "platform/program_folder.h"

#include <QFile>
#include <QFileInfo>

namespace mp3 {
namespace {

void deleteOldClips() {
    platform::deleteTempFiles(QStringLiteral("*.mp3"));
}

// Her idle count from which she sleeps (the window's idle timer): asleep she says her
// falling-asleep clip every 3 s.
constexpr qint16 kAsleep = 1000;

// The clip she says asleep, kept from its first saying until she wakes: reading it out of the
// database and writing its file anew every 3 s cost her more than the rest of her sleep. Asked
// again while she sleeps, it is played from here and neither is touched.
struct Kept {
    QString voiceId;
    QString path;
    QByteArray bytes;
};
Kept kept;
constexpr qint64 kMaxKept = 1024 * 1024; // her clips are tens of kilobytes

bool asleep() {
    return flag::state.IdleCount >= kAsleep;
}

bool keptFor(const QString& voiceId) {
    return asleep() && !kept.bytes.isEmpty() && kept.voiceId == voiceId;
}

// Opens flag.VoicePath: asleep, the clip just written is kept, and the kept one is opened from
// memory. A clip without a balloon said asleep is unhurried: nothing is shown with it, and the
// device then wakes a sixth as often between her clips. Said awake, it plays on whichever device is
// open (the first words she says as she wakes need not wait for a new one); a balloon's clip
// stays in step with its balloon.
void openVoice(bool balloon) {
    const QString& path = flag::state.VoicePath;
    const Vbmp3Pace pace = balloon    ? Vbmp3Pace::inStep
                           : asleep() ? Vbmp3Pace::unhurried
                                      : Vbmp3Pace::eitherWay;
    if (!asleep()) {
        kept = {};
        vbmp3_open(path, nullptr, pace);
        return;
    }
    if (kept.bytes.isEmpty() || kept.path != path) {
        kept = {};
        QFile file(path);
        if (path != Module1::state.VoiceFile || !file.open(QIODevice::ReadOnly) || file.size() > kMaxKept) {
            vbmp3_open(path, nullptr, pace);
            return;
        }
        kept = {speak::state.VoiceId, path, file.readAll()};
    }
    vbmp3_openBytes(kept.bytes, QFileInfo(path).fileName(), nullptr, pace);
}

void watchTheEnd() {
    if (Stage* stage = Stage::Current())
        stage->Start(Stage::Mp3End);
}

} // namespace

clip::ExportResult WriteClip(heart::Table table, const QString& key, const QString& prefix, bool deleteOld) {
    if (deleteOld)
        deleteOldClips();
    heart::OpenResult opened = heart::open();
    if (!opened.db) {
        clip::ExportResult failed;
        failed.error = opened.error;
        return failed;
    }
    return clip::exportClip(*opened.db, table, key, prefix);
}

void PlayCommonVoice() {
    if (keptFor(speak::state.VoiceId)) {
        Module1::state.VoiceFile = kept.path;
        return;
    }
    kept = {};
    speak::state.ChunkOffset = 0;
    speak::state.BlobSize = 0;
    speak::state.ChunkRest = 0;
    WriteClip(heart::Table::common, speak::state.VoiceId, QStringLiteral("temp"), true);
}

void PlayVoice() {
    openVoice(false);
    vbmp3_play();
    flag::state.PlayMode = kVoice;
    watchTheEnd();
}

void PlayBalloonVoice() {
    vbmp3_init();
    openVoice(true);
    vbmp3_play();
    flag::state.PlayMode = kBalloon;
    watchTheEnd();
}

void DeleteOwnFiles() {
    const QString temp = platform::tempFolder();
    Module1::state.CleanPath2 = temp + QStringLiteral("/*.tmp");
    for (const char* pattern : {"*.mp3", "*.tmp", "*.txt"})
        platform::deleteTempFiles(QLatin1String(pattern));
}

} // namespace mp3
