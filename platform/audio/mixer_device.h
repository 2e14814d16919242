#pragma once
// The one sound device that the MP3 player and the MIDI sequencer share (internal to morvik_audio).
//
// The device is open only while it is needed: open() opens it for a clip or song about to be
// decoded or started, and once nothing sounds (and no song is open: the sequencer holds it then),
// it is let go kLetGoMs later. Letting it go closes the stream and ends SDL's audio threads, so a
// desktop's sound server can suspend the card while she is silent. A sound started within that
// time keeps the open device. The format is always the same (44.1 kHz, 16-bit, stereo; SDL converts
// for the card), so a clip decoded while the device was open plays after it was opened again.
//
// When no sound device can be opened (no sound server, no card, or SDL_AUDIODRIVER=dummy), SDL's
// dummy driver is used: it consumes the mixed sound at the real rate, so clips and songs still end
// on time, silently. That is said once per process on standard error, and from then on every
// opening is silent without trying a real device again. open() fails only when even that is
// impossible.
//
// The device mixes MP3 clips on kClipChannel; MIDI songs use the mixer's single music stream, whose
// current user is musicOwner (a token the sequencer sets, so it can tell that its song still plays).
// GUI thread only.
#include "vbmp3.h"

namespace platform::audio::device {

enum User : unsigned { kSequencer = 2 };

inline constexpr int kClipChannel = 0;

// How long the device stays open after the last sound has ended: longer than a sound server takes
// to play what it was given, short enough that the card rests within moments of her last word.
inline constexpr int kLetGoMs = 1000;
// The same for a device opened unhurried: asleep, the pause between the end of one clip and the
// next is up to 2 s, and a device let go and opened again in it cost her more (a new stream and
// thread, the clip decoded again) than one kept.
inline constexpr int kUnhurriedLetGoMs = 2500;

// How soon a sound started on the device must be heard: the clip player's pace (vbmp3.h). An
// unhurried device asks a PulseAudio sound server for a buffer of 1.2 s (through SDL's other
// drivers it has a buffer twice as long as in step), so its mixing thread wakes about a sixth as
// often while it is held between her clips; eitherWay opens in step but keeps an unhurried device
// that is open.
using Pace = Vbmp3Pace;

// Opens the device unless it is open; a let-go that was coming is called off. An unhurried device
// that is open and silent (nothing sounds, no claim) is opened anew in step for an inStep sound;
// that waits for its closing (SDL lets its last buffers play out: under a second). Sounding,
// it is kept, whatever the pace.
bool open(Pace pace = Pace::inStep);
bool isOpen();

// acquire(user) opens the device and keeps it while the claim is held; release(user) drops the
// claim, and the device is let go once nothing sounds.
bool acquire(User user);
void release(User user);

// Said after a sound was halted or has ended: once nothing sounds and nobody holds the device, it
// is let go kLetGoMs later (kUnhurriedLetGoMs for an unhurried device).
void quietened();

// Wakes watcher (when it rests) after each sound's end or halt has been looked at, in place of the
// one named before: vbmp3_wakeAtEnd.
void wakeAtEnd(Timer* watcher);

// Lets the device go now when nothing sounds and nobody holds it (the end of kLetGoMs). The closing
// runs on a thread of its own: SDL waits there for the sound server to take the stream's last
// sound, which must not hold her up.
void letGo();

// forget() is called as the device is let go (once, however often it was asked for): what was kept
// for the open device goes with it.
void whenLetGo(void (*forget)());

// Waits until a closing under way has ended: true once none is under way. Whoever frees a clip or
// song while the device may be closing calls it first, and frees nothing when it is false. A
// closing that a sound server which stopped answering holds up is waited for kCloseWaitMs (a
// second) once; until it ends, settle() is false at once, open() fails (a clip is not heard, a song
// cannot be opened) and the program can still end.
bool settle();

// The token of whoever last started the music stream; nullptr when nobody did since it was halted.
inline const void* musicOwner = nullptr;

} // namespace platform::audio::device
