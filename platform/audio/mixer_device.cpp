#include "mixer_device.h"

#include "platform/pace.h"
#include "platform/timer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::audio::device {
namespace {

// 8192 frames, 186 ms. Asleep she holds the device while she says her clip every 3 s, and what
// that costs is the sound server's requests: at 4096 frames they woke her mixing thread about 70
// times a second, at 8192 about 22, and its CPU and the server's went down with them. A clip
// started on a device that is open already is heard about a quarter of a second later (the server
// holds up to one buffer of the silence mixed before it, and the next buffer is at most 186 ms
// away): still sooner after its balloon than with 4096 frames and the 0.3 s pause that Open JTalk
// put before the words, which the clips no longer have. The clips' own format (22,050 Hz mono) at
// the same 186 ms gave no clear gain: the requests follow the buffer's duration, not its bytes, so
// the one format stays (and no song has to wait for a reopening).
constexpr int kFrames = 8192;
// A device opened unhurried asks the sound server for a buffer of 1.2 s: its requests, and the
// wake-ups of her mixing thread and of the server, come about a sixth as often while she sleeps, and
// a clip may be heard up to 1.2 s late. SDL offers no way to ask for it but libpulse's own
// variable (PipeWire's PulseAudio server takes it too), read as the stream is made: it is set for
// that moment and given back its value after. SDL's buffer stays as in step, so closing the device
// for a sound in step stays within the second a closing may take: about 0.8 s, against 0.86 s with
// 16384 frames and 1.6 s with 32768 (SDL waits two of its buffers before it lets a device go).
constexpr char kLatencyVariable[] = "PULSE_LATENCY_MSEC";
constexpr char kUnhurriedLatencyMs[] = "1200";
// Where SDL's driver is not PulseAudio's: 16384 frames, 372 ms, half the wake-ups of one in step.
constexpr int kUnhurriedFrames = 16384;
// The variable's value as she was started; libpulse takes an empty one for none. It is made here,
// while the process has a single thread, if the session did not set it: replacing a variable's
// value leaves the environment's table where it is, so another thread that reads the environment
// meanwhile reads the old value or the new one, but adding or removing one moves the table.
const QByteArray sessionLatency = [] {
    const QByteArray value = qgetenv(kLatencyVariable);
    if (!qEnvironmentVariableIsSet(kLatencyVariable))
        qputenv(kLatencyVariable, QByteArray(""));
    return value;
}();

bool unhurried = false; // the open device was opened unhurried

bool opened = false;
unsigned claims = 0;
bool saidSilent = false;
bool noRealDevice = false;
bool exitHookSet = false;
std::thread closer;
// A closing that has not ended within kCloseWaitMs: the sound server stopped answering (a server
// that is stopped or hangs; one that is gone fails the stream at once), and SDL waits for it without
// end. Until the closing ends (the server answers again), nothing waits for it again and nothing of
// SDL's is touched: the device cannot be opened, and what was decoded for it is not freed.
constexpr auto kCloseWaitMs = std::chrono::milliseconds(1000);
std::mutex closingLock;
std::condition_variable closingEnded;
bool closing = false;
bool stuck = false;
bool abandoned = false; // at the exit, a stuck closing is left to the end of the process
std::vector<void (*)()> forgetters;

bool silent() {
    return Mix_Playing(-1) == 0 && !Mix_PlayingMusic();
}

QPointer<Timer> endWatch;

// The let-go timer, which is also where the ends of her sounds are told on the GUI thread: a herald
// (platform/timer.h), so that neither letting the device go nor her clips' ends asleep wake the
// resting timers but the end's own watch. Made as the device first opens (made later, at a sound's
// end, the new child of the application would be news to them); gone with the application. The
// mixing thread only reads it.
std::atomic<QTimer*> letGoTimer = nullptr;

void makeLetGoTimer() {
    QCoreApplication* app = QCoreApplication::instance();
    if (letGoTimer || !app)
        return;
    auto* timer = new QTimer(app);
    Timer::herald(timer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { letGo(); });
    QObject::connect(timer, &QObject::destroyed, [] { letGoTimer = nullptr; });
    letGoTimer = timer;
}

// A clip or song came to its end (on the mixing thread): look again on the GUI thread.
void ended() {
    if (QTimer* herald = letGoTimer)
        QMetaObject::invokeMethod(
            herald,
            [] {
                quietened();
                if (endWatch)
                    endWatch->wake();
            },
            Qt::QueuedConnection);
}
void channelEnded(int) {
    ended();
}

void cancelLetGo() {
    if (QTimer* timer = letGoTimer)
        timer->stop();
}

void closeDevice() {
    cancelLetGo();
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    musicOwner = nullptr;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto forget : std::exchange(forgetters, {}))
        forget();
    opened = false;
    const auto close = [] {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        Mix_Quit();
        const std::lock_guard<std::mutex> hold(closingLock);
        closing = false;
        closingEnded.notify_all();
    };
    if (!settle())
        return;
    closing = true;
    try {
        closer = std::thread(close);
    } catch (const std::system_error&) {
        close();
    }
}

// At exit the mixing thread is stopped before the clips and songs that it reads are destroyed.
// A closing that the sound server holds up is not waited for without end: the process ends anyway,
// and what SDL still holds goes with it.
void closeAtExit() {
    if (opened)
        closeDevice();
    if (!settle() && closer.joinable()) {
        abandoned = true;
        closer.detach();
    }
    claims = 0;
}

// SDL tries PulseAudio, PipeWire and ALSA in turn, and ALSA fills standard error with complaints when
// the machine has no card. When none of them can be there, go to the silent driver at once.
bool soundOutputVisible() {
    if (qEnvironmentVariableIsSet("PULSE_SERVER") || qEnvironmentVariableIsSet("PIPEWIRE_REMOTE"))
        return true;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(getuid());
    for (const char* socket : {"/pulse/native", "/pipewire-0"}) {
        if (QFileInfo::exists(runtime + QLatin1String(socket)))
            return true;
    }
    if (!QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcm*")}, QDir::System).isEmpty())
        return true;
    return QFileInfo::exists(QStringLiteral("/dev/dsp"));
}

// No change of the format is allowed: SDL converts for the card, and what was decoded for one
// opening stays right for the next.
bool openWith(const char* driver, Pace pace) {
    if (driver)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // Through another driver (PipeWire's own, ALSA, the silent one) nothing reads the variable: an
    // unhurried device there has a buffer of kUnhurriedFrames instead.
    const char* driverNow = SDL_GetCurrentAudioDriver();
    const bool serverBuffers = pace == Pace::unhurried && driverNow && qstrcmp(driverNow, "pulseaudio") == 0;
    const int frames = pace == Pace::unhurried && !serverBuffers ? kUnhurriedFrames : kFrames;
    if (serverBuffers)
        qputenv(kLatencyVariable, kUnhurriedLatencyMs);
    const bool opened = Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, frames, nullptr, 0) == 0;
    if (serverBuffers)
        qputenv(kLatencyVariable, sessionLatency);
    if (!opened)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return opened;
}

// TimGM6mb ships with Debian's SDL2_mixer; the others are the usual General MIDI fonts. A user's own
// SDL_SOUNDFONTS wins.
void pointAtSoundFont() {
    if (qEnvironmentVariableIsSet("SDL_SOUNDFONTS"))
        return;
    for (const char* font :
         {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
          "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (QFileInfo::exists(QString::fromLatin1(font))) {
            Mix_SetSoundFonts(font);
            return;
        }
    }
}

} // namespace

bool open(Pace pace) {
    cancelLetGo();
    if (opened) {
        if (pace != Pace::inStep || !unhurried || claims != 0 || !silent())
            return true;
        closeDevice();
    }
    if (!settle())
        return false;
    // SIGTERM and SIGINT are the program's own: SDL would turn them into a quit event that nobody
    // reads, and the session could no longer end her.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool chosen = qEnvironmentVariableIsSet("SDL_AUDIODRIVER");
    bool ok = !noRealDevice && (chosen || soundOutputVisible()) && openWith(nullptr, pace);
    if (!ok) {
        // Once a real device failed her, every later opening is silent too: trying again at each
        // clip would cost each one the tries, and fill standard error with ALSA's complaints.
        noRealDevice = true;
        ok = openWith("dummy", pace);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!ok)
        return false;
    opened = true;
    unhurried = pace == Pace::unhurried;
    platform::pace::traceNote(unhurried ? "sound device unhurried" : "sound device in step");
    if (!exitHookSet)
        exitHookSet = std::atexit(closeAtExit) == 0;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    Mix_AllocateChannels(kClipChannel + 1);
    pointAtSoundFont();
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!saidSilent && driver && qstrcmp(driver, "dummy") == 0) {
        saidSilent = true;
        std::fputs("morvik: no sound device; voices and music play silently\n", stderr);
    }
    makeLetGoTimer();
    Mix_ChannelFinished(channelEnded);
    Mix_HookMusicFinished(ended);
    return true;
}

bool isOpen() {
    return opened;
}

bool acquire(User user) {
    if (!open())
        return false;
    claims |= user;
    return true;
}

void release(User user) {
    claims &= ~unsigned(user);
    quietened();
}

void quietened() {
    if (!opened || claims != 0 || !silent())
        return;
    makeLetGoTimer();
    if (QTimer* timer = letGoTimer)
        timer->start(unhurried ? kUnhurriedLetGoMs : kLetGoMs);
    // Without an event loop the device stays until letGo() or the exit.
}

void letGo() {
    if (opened && claims == 0 && silent())
        closeDevice();
}

void wakeAtEnd(Timer* watcher) {
    endWatch = watcher;
}

void whenLetGo(void (*forget)()) {
    if (std::find(forgetters.begin(), forgetters.end(), forget) == forgetters.end())
        forgetters.push_back(forget);
}

bool settle() {
    if (abandoned)
        return false;
    if (!closer.joinable())
        return true;
    std::unique_lock<std::mutex> hold(closingLock);
    if (!closingEnded.wait_for(hold, stuck ? std::chrono::milliseconds(0) : kCloseWaitMs,
                               [] { return !closing; })) {
        stuck = true;
        return false;
    }
    stuck = false;
    hold.unlock();
    closer.join();
    return true;
}

} // namespace platform::audio::device
