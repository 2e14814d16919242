#include "vbmp3.h"

#include "media_tags.h"
#include "mixer_device.h"

#include "platform/pace.h"

#include <QFile>
#include <QFileInfo>
#include <SDL.h>
#include <SDL_mixer.h>
#include <memory>

namespace {

namespace device = platform::audio::device;
namespace tags = platform::audio::tags;

constexpr qint64 kMaxFileBytes = 128 * 1024 * 1024;
constexpr double kMaxSeconds = 20 * 60; // decoded in memory: 20 minutes are about 200 MB

struct ChunkFree {
    void operator()(Mix_Chunk* c) const {
        if (device::settle())
            Mix_FreeChunk(c);
    }
};
struct MusicFree {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};

using Chunk = std::shared_ptr<Mix_Chunk>;

// The last stream decoded, while the device is open: asleep she says the same clip every 3 s, and
// decoding it anew each time cost more than all the rest of her tick. Let go with the device, so
// nothing of it stays while she is silent.
struct Decoded {
    QByteArray stream;
    Chunk chunk;
    double seconds = 0;
};
Decoded recent;

void forgetRecent() {
    recent = {};
}

struct Clip {
    Chunk chunk;
    tags::Id3 id3;
    tags::Riff riff;
    Uint64 startedAt = 0;
    QString name; // the file's name, for the trace
    device::Pace pace = device::Pace::inStep;
};

std::unique_ptr<Clip> clip;

bool playing() {
    return clip && device::isOpen() && Mix_Playing(device::kClipChannel) &&
           Mix_GetChunk(device::kClipChannel) == clip->chunk.get();
}

// The length of an MP3 stream, or a negative number when the stream is no MP3.
double mp3Seconds(const QByteArray& stream) {
    SDL_RWops* rw = SDL_RWFromConstMem(stream.constData(), int(stream.size()));
    std::unique_ptr<Mix_Music, MusicFree> probe(Mix_LoadMUS_RW(rw, 1));
    if (!probe || Mix_GetMusicType(probe.get()) != MUS_MP3)
        return -1;
    return std::max(Mix_MusicDuration(probe.get()), 0.0);
}

} // namespace

// Nothing is opened here: a caller that ends up playing no clip (a dropped file that is no sound,
// a clip that cannot be written) would otherwise hold a stream that nothing lets go. The device
// opens with the clip, at once, so the clip still starts with its balloon.
bool vbmp3_init() {
    return true;
}

void vbmp3_wakeAtEnd(platform::Timer* watcher) {
    device::wakeAtEnd(watcher);
}

bool vbmp3_open(const QString& path, Vbmp3InputInfo* info, Vbmp3Pace pace) {
    vbmp3_close();
    if (info)
        *info = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    return vbmp3_openBytes(bytes, QFileInfo(path).fileName(), info, pace);
}

bool vbmp3_openBytes(const QByteArray& bytes, const QString& name, Vbmp3InputInfo* info, Vbmp3Pace pace) {
    vbmp3_close();
    if (info)
        *info = {};
    if (bytes.size() > kMaxFileBytes)
        return false;
    auto next = std::make_unique<Clip>();
    next->riff = tags::readRiff(bytes);
    const QByteArray& stream = next->riff.form == "RMP3" ? next->riff.data : bytes;
    next->pace = pace;
    if (stream.isEmpty() || !device::open(next->pace))
        return false;
    if (!recent.chunk || recent.stream != stream) {
        forgetRecent();
        // A file that will not play (no MP3, too long) leaves the device it opened to be let go:
        // nothing else would end its stream, and the card could not rest.
        const double seconds = mp3Seconds(stream);
        if (seconds < 0 || seconds > kMaxSeconds) {
            device::quietened();
            return false;
        }
        Chunk chunk(Mix_LoadWAV_RW(SDL_RWFromConstMem(stream.constData(), int(stream.size())), 1),
                    ChunkFree());
        if (!chunk) {
            device::quietened();
            return false;
        }
        recent = {stream, std::move(chunk), seconds};
        device::whenLetGo(forgetRecent);
    }
    next->chunk = recent.chunk;
    const double seconds = recent.seconds;
    next->id3 = tags::readId3(stream);
    if (info) {
        const tags::Frame frame = tags::readFirstFrame(stream);
        info->lengthMs = int(seconds * 1000);
        info->frequency = frame.frequency;
        info->channels = frame.channels;
        info->bitrate = frame.bitrate;
    }
    next->name = name;
    clip = std::move(next);
    return true;
}

bool vbmp3_play() {
    if (!clip || !device::open(clip->pace))
        return false;
    if (Mix_PlayChannel(device::kClipChannel, clip->chunk.get(), 0) < 0) {
        device::quietened();
        return false;
    }
    clip->startedAt = SDL_GetTicks64();
    platform::pace::mark(QStringLiteral("play ") + clip->name);
    return true;
}

int vbmp3_getState(int* seconds) {
    const bool now = playing();
    if (seconds)
        *seconds = now ? int((SDL_GetTicks64() - clip->startedAt) / 1000) : 0;
    return now ? 1 : 0;
}

bool vbmp3_stop() {
    if (playing()) {
        Mix_HaltChannel(device::kClipChannel);
        device::quietened();
    }
    return bool(clip);
}

bool vbmp3_close() {
    if (!clip)
        return false;
    vbmp3_stop();
    clip.reset();
    return true;
}

bool vbmp3_free() {
    vbmp3_close();
    device::quietened();
    return true;
}

bool vbmp3_getTagInfo(Vbmp3TagInfo* tag) {
    if (!clip || !tag)
        return false;
    const tags::Id3& id3 = clip->id3;
    *tag = {id3.title, id3.artist, id3.album, id3.year, id3.comment, id3.genre};
    return true;
}

bool vbmp3_getListInfo(Vbmp3ListInfo* list) {
    if (!clip || !list)
        return false;
    const auto& i = clip->riff.info;
    *list = {i.value("INAM"), i.value("IART"), i.value("IPRD"), i.value("ICRD"), i.value("IGNR"),
             i.value("ICMT"), i.value("ICOP"), i.value("IENG"), i.value("ISFT"), i.value("ISRC"),
             i.value("IKEY"), i.value("ITCH"), i.value("ISBJ"), i.value("IMED")};
    return true;
}
