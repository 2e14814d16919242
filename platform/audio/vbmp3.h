#pragma once
// The MP3 clip player: one clip at a time, played asynchronously, with its tags.
//
// vbmp3_open(path) reads the whole file into memory and decodes it there, so the file may be deleted
// (or overwritten by the next clip) at once, even while it plays. It takes MP3 streams, with ID3v2
// and ID3v1 tags, and RMP files (RIFF "RMP3": the MP3 stream in the "data" chunk, texts in the LIST
// INFO chunk). It fails, opening nothing, for a missing or unreadable file, a stream that is no MP3,
// a file over 128 MiB or a clip longer than 20 minutes. Opening a clip closes the one before.
// vbmp3_play() starts the open clip from its beginning and returns at once; vbmp3_getState() is
// then 1 until the clip has ended, or until vbmp3_stop()/vbmp3_close() ended it at once, and 0
// after (and whenever nothing plays). When a clip ends or is halted, the timer named with
// vbmp3_wakeAtEnd wakes if it rests until then (platform/timer.h); no other resting timer does.
// vbmp3_close() forgets the clip; vbmp3_free() is the same here.
// The sound device is open only while it is needed: vbmp3_open() and vbmp3_play() open it (vbmp3_init()
// opens nothing and is always true), and it goes by itself a second after the last clip or song has ended, so
// no stream is held while she is silent; a clip still open then plays again when asked. Opening the same clip
// again while the device is open costs no decoding. Opening the device leaves the handling of
// SIGTERM and SIGINT as the program set it.
//
// Without a sound device everything works the same, silently: clips take their real time to "play"
// and the state says so, so a caller that waits for the end of a clip is never kept waiting longer.
//
// The tags are those of the open clip: vbmp3_getTagInfo() gives the ID3 texts (ID3v2 where present,
// else ID3v1; one-byte texts taken as UTF-8, else CP932, else Latin-1), vbmp3_getListInfo() the RIFF
// INFO texts of an RMP file. Both fail only when no clip is open; a clip without such tags gives
// empty texts. GUI thread only.
#include <QByteArray>
#include <QString>

struct Vbmp3InputInfo {
    int lengthMs = 0;  // the clip's length
    int frequency = 0; // sampling rate of the stream, Hz
    int channels = 0;  // 1 or 2
    int bitrate = 0;   // kbit/s of the first frame
};

struct Vbmp3TagInfo {
    QString title;
    QString artist;
    QString album;
    QString year;
    QString comment;
    int genre = -1; // ID3v1 genre number; -1 when the clip names none
};

// The texts of the LIST INFO chunk, by the chunk that holds each.
struct Vbmp3ListInfo {
    QString name;       // INAM, the title
    QString artist;     // IART
    QString product;    // IPRD, the album
    QString created;    // ICRD
    QString genre;      // IGNR
    QString comment;    // ICMT
    QString copyright;  // ICOP
    QString engineer;   // IENG
    QString software;   // ISFT
    QString source;     // ISRC
    QString keywords;   // IKEY
    QString technician; // ITCH
    QString subject;    // ISBJ
    QString medium;     // IMED
};

namespace platform {
class Timer;
}

bool vbmp3_init();
// The watcher is woken (platform::Timer::wake) as each clip or song ends or is halted, on the GUI
// thread, once the player looked again; until it is destroyed, or another is named in its place.
void vbmp3_wakeAtEnd(platform::Timer* watcher);
// How soon the clip must be heard once played: in step (with a balloon or a pose); unhurried (it
// may be heard up to 1.2 s late: asleep, where nothing goes with her clip, and the device then
// wakes a sixth as often); either way (in step, unless an unhurried device is open already). An unhurried
// device is opened anew in step for the next clip in step, unless a sound still plays.
enum class Vbmp3Pace { inStep, unhurried, eitherWay };

bool vbmp3_open(const QString& path, Vbmp3InputInfo* info = nullptr, Vbmp3Pace pace = Vbmp3Pace::inStep);
// As vbmp3_open, from the file's bytes already in memory; name is the file's name, for the trace.
bool vbmp3_openBytes(const QByteArray& bytes, const QString& name, Vbmp3InputInfo* info = nullptr,
                     Vbmp3Pace pace = Vbmp3Pace::inStep);
bool vbmp3_play();
// 1 while the open clip plays, else 0; seconds, when given, gets how long it has played.
int vbmp3_getState(int* seconds = nullptr);
bool vbmp3_stop();
bool vbmp3_close();
bool vbmp3_free();
bool vbmp3_getTagInfo(Vbmp3TagInfo* tag);
bool vbmp3_getListInfo(Vbmp3ListInfo* list);
