/*
 * Plays buffers through a software DirectSound and compares the mixed samples, cursors and result
 * codes with values worked out by hand. Most tests use a fixture whose object has no device: Make
 * creates a buffer, Fill writes it through Lock and Unlock, and Mix pulls an exact number of
 * frames, which is what moves the play cursor. The last test runs on a device instead and has to
 * wait for the cursor. Faults, call counts, the output mode and the live object count are shared
 * by the whole program, so tests must put them back and release what they create.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "dsound/DSound.h"
#include "dsound/DirectSound.h"
#include "dsound/DirectSound3DBuffer.h"
#include "dsound/DirectSound3DListener.h"
#include "dsound/DirectSoundBuffer.h"

namespace {

int g_window = 0; // any non-null window will do

// Derives the two dependent fields: 2 channels of 16 bits give a block of 4 bytes and, at 44100
// Hz, 176400 bytes per second. It checks nothing, so tests can also build formats that must be
// refused.
WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// A DirectSound object without a device, at the priority level.
class DSoundTest : public ::testing::Test {
  protected:
    // Clears faults before anything is created, since a leftover one could make the creation fail.
    // The output mode is chosen before DirectSoundCreate, so that the object starts without a
    // device.
    void SetUp() override
    {
        DSound_ClearFaults();
        DSound_SetOutputMode(DSoundOutputMode::None);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(&g_window, DSSCL_PRIORITY), DS_OK);
    }
    // Buffers go first, then the object, whose count must reach 0. The live count covers objects a
    // test made by itself too, so one forgotten Release fails here.
    void TearDown() override
    {
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        if (ds) {
            EXPECT_EQ(ds->Release(), 0u);
        }
        EXPECT_EQ(DSound_LiveObjectCount(), 0);
        DSound_SetOutputMode(DSoundOutputMode::Device);
    }

    // The fixture owns the buffer and releases it in TearDown, so a test must not release it as
    // well. When creation fails the test is marked failed but goes on, and the result is null.
    IDirectSoundBuffer* Make(const WAVEFORMATEX& format, uint32_t bytes, uint32_t flags)
    {
        DSBUFFERDESC d{};
        d.dwSize = sizeof(d);
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &format;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (b)
            buffers.push_back(b);
        return b;
    }

    // Writes 16-bit samples from the start of the buffer.
    void Fill(IDirectSoundBuffer* b, const std::vector<int16_t>& samples)
    {
        void *p1, *p2;
        uint32_t n1, n2;
        // Starts at offset 0, so the region can't wrap and the first pointer covers it all. The
        // size is in bytes, two for each sample.
        ASSERT_EQ(b->Lock(0, uint32_t(samples.size() * 2), &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, samples.data(), n1);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    // Returns interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 * i
    // + 1. Each call continues where the last one stopped.
    std::vector<int16_t> Mix(uint32_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        EXPECT_EQ(DSound_Mix(ds, out.data(), frames), DS_OK);
        return out;
    }

    IDirectSound* ds = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

// Gives each frame a value that tells its index: Ramp(100, 10) runs from 0 to 990, so an output
// sample shows which frame was played. Products must fit in 16 bits.
std::vector<int16_t> Ramp(uint32_t count, int step)
{
    std::vector<int16_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = int16_t(i * step);
    return out;
}

} // namespace

TEST(DSoundLibrary, LoadsTheLibraryAndFindsDirectSoundCreate)
{
    DSoundModule module = DSound_LoadLibrary("DSOUND.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(DSound_GetProcAddress(module, "DirectSoundCreate")),
              reinterpret_cast<void*>(&DirectSoundCreate));
    // A name that isn't exported gives null, though the module itself is valid.
    EXPECT_EQ(DSound_GetProcAddress(module, "DirectSoundCreate8"), nullptr);
    EXPECT_TRUE(DSound_FreeLibrary(module));
    EXPECT_EQ(DSound_LoadLibrary("dinput.dll"), nullptr);
    // The count of 1 limits the fault to the next load, which fails although the name is right.
    DSound_SetFault(DSoundCall::LoadLibrary, DSERR_GENERIC, 1);
    EXPECT_EQ(DSound_LoadLibrary("dsound.dll"), nullptr);
    EXPECT_EQ(DSound_LiveObjectCount(), 0);
}

TEST_F(DSoundTest, NeedsACooperativeLevelAndAPlayableFormatForBuffers)
{
    IDirectSound* other = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DS_OK);
    WAVEFORMATEX mono = Pcm(1, 44100, 16);
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 1000, 0, &mono, DS3DALG_DEFAULT};
    IDirectSoundBuffer* b = nullptr;
    // The descriptor is valid, so the refusal comes from the level that was never set on this
    // second object.
    EXPECT_EQ(other->CreateSoundBuffer(&d, &b, nullptr), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(other->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    other->Release();

    // The refused formats have 24 bits, no channels or a rate of 50 Hz. The refused descriptors
    // ask for 3D on a stereo buffer, 3D together with pan, or a size of 2 bytes, a single frame.
    struct Case {
        WAVEFORMATEX format;
        uint32_t flags, bytes;
        HRESULT expected;
    } cases[] = {
        {Pcm(1, 44100, 16), DSBCAPS_CTRLVOLUME, 24576, DS_OK},
        {Pcm(2, 22050, 8), DSBCAPS_CTRLPAN, 100, DS_OK},
        {Pcm(1, 44100, 24), 0, 1000, DSERR_BADFORMAT},
        {Pcm(0, 44100, 16), 0, 1000, DSERR_BADFORMAT},
        {Pcm(1, 50, 16), 0, 1000, DSERR_BADFORMAT},
        {Pcm(2, 44100, 16), DSBCAPS_CTRL3D, 1000, DSERR_INVALIDPARAM},
        {Pcm(1, 44100, 16), DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 1000, DSERR_INVALIDPARAM},
        {Pcm(1, 44100, 16), 0, 2, DSERR_INVALIDPARAM},
    };
    for (auto& c : cases) {
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), c.flags, c.bytes, 0, &c.format, DS3DALG_DEFAULT};
        IDirectSoundBuffer* created = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &created, nullptr), c.expected);
        if (created)
            created->Release();
    }
}

TEST_F(DSoundTest, KeepsOnePrimaryBufferWhoseFormatNeedsThePriorityLevel)
{
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr,
                   DS3DALG_DEFAULT};
    IDirectSoundBuffer *a = nullptr, *b = nullptr;
    // Both calls give the same object but each adds a reference, so both a and b are released
    // later.
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &a, nullptr), DS_OK);
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    EXPECT_EQ(a, b);
    WAVEFORMATEX f = Pcm(1, 22050, 16);
    EXPECT_EQ(a->SetFormat(&f), DS_OK);
    WAVEFORMATEX got{};
    EXPECT_EQ(a->GetFormat(&got, sizeof(got), nullptr), DS_OK);
    EXPECT_EQ(got.nSamplesPerSec, 22050u);
    EXPECT_EQ(a->Play(0, 0, 0), DSERR_INVALIDPARAM); // the primary buffer only loops
    EXPECT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(a->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
    void* none = nullptr;
    // The primary buffer hands out the listener but has no 3D position of its own.
    EXPECT_EQ(a->QueryInterface(IID_IDirectSound3DBuffer, &none), DSERR_NOINTERFACE);
    a->Release();
    b->Release();
    // The listener outlives the primary buffer it came from.
    DS3DLISTENER p{};
    p.dwSize = sizeof(p);
    EXPECT_EQ(listener->GetAllParameters(&p), DS_OK);
    EXPECT_EQ(p.flRolloffFactor, 1.0f);
    // Lowering the level still allows a primary buffer to be created. Only the format change is
    // refused, with the same format that was accepted before.
    ds->SetCooperativeLevel(&g_window, DSSCL_NORMAL);
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &a, nullptr), DS_OK);
    EXPECT_EQ(a->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    a->Release();
    listener->Release();
}

TEST_F(DSoundTest, LocksInTwoRegionsWhenTheRegionWraps)
{
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    IDirectSoundBuffer* b = Make(f, 100, 0);
    void *p1, *p2;
    uint32_t n1, n2;
    // 80 + 40 passes the end at 100, so the region splits into 20 bytes at 80 to 99 and 20 at 0 to
    // 19.
    ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    ASSERT_NE(p2, nullptr);
    std::memset(p1, 0x11, n1);
    std::memset(p2, 0x22, n2);
    // Nothing reaches the buffer before Unlock.
    void *q1, *q2;
    uint32_t m1, m2;
    // A second lock is allowed while the first is still held, and each needs its own Unlock.
    ASSERT_EQ(b->Lock(0, 100, &q1, &m1, &q2, &m2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(m1, 100u);
    EXPECT_EQ(q2, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(q1)[90], 0x11); // the staging area is shared
    // Zero bytes means that nothing was written through this lock. The next Unlock passes the real
    // lengths and commits both regions.
    EXPECT_EQ(b->Unlock(q1, 0, nullptr, 0), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->Lock(0, 100, &q1, &m1, &q2, &m2, DSBLOCK_ENTIREBUFFER), DS_OK);
    const uint8_t* bytes = static_cast<uint8_t*>(q1);
    // Checks both edges of the split: 0x22 ends at byte 19, 0x11 starts at byte 80, and the bytes
    // between stay zero.
    EXPECT_EQ(bytes[19], 0x22);
    EXPECT_EQ(bytes[20], 0x00);
    EXPECT_EQ(bytes[79], 0x00);
    EXPECT_EQ(bytes[80], 0x11);
    EXPECT_EQ(b->Unlock(q1, m1, nullptr, 0), DS_OK);
    EXPECT_EQ(b->Unlock(q1, m1, nullptr, 0), DSERR_INVALIDPARAM); // not locked any more
    // Refused are a length above the buffer size, an offset equal to it, and a wrapping region (90
    // + 20) without pointers for the second part.
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(100, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(90, 20, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, MixesAToneAtItsVolumeAndPanIntoTheExpectedChannel)
{
    // Volume and pan are in hundredths of a decibel: -600 is -6 dB, or 10^(-6/20) = 0.50119.
    // Positive pan lowers the left channel and negative pan the right, on top of the volume: -2000
    // with pan -600 gives 0.1 on the left and 0.1 * 0.50119 = 0.050119 on the right. A full 10000
    // is silence.
    struct Case {
        int32_t volume, pan;
        double left, right; // gains
    } cases[] = {
        {0, 0, 1.0, 1.0},       {-600, 0, 0.50119, 0.50119},  {0, 10000, 0.0, 1.0},  {0, -10000, 1.0, 0.0},
        {0, 600, 0.50119, 1.0}, {-2000, -600, 0.1, 0.050119}, {-10000, 0, 0.0, 0.0},
    };
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    IDirectSoundBuffer* b = Make(f, 2000, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN);
    std::vector<int16_t> tone(1000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lround(20000 * std::sin(i * 0.05)));
    Fill(b, tone);
    for (auto& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        // Rewinds so that output frame i matches tone[i] in each case. The 1000 frames mixed are
        // the whole buffer, and the tolerance of 1 leaves room for rounding.
        ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        std::vector<int16_t> out = Mix(1000);
        for (size_t i = 0; i < 1000; ++i) {
            ASSERT_NEAR(out[2 * i], tone[i] * c.left, 1.0) << c.volume << "/" << c.pan << " at " << i;
            ASSERT_NEAR(out[2 * i + 1], tone[i] * c.right, 1.0) << c.volume << "/" << c.pan << " at " << i;
        }
    }
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    // A control works only if its flag was given at creation. The same holds below for pan, even
    // when set to its neutral value 0.
    EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    IDirectSoundBuffer* noPan = Make(f, 100, DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(noPan->SetPan(0), DSERR_CONTROLUNAVAIL);
}

TEST_F(DSoundTest, PlaysAStereoBufferChannelByChannelAndAddsBuffers)
{
    IDirectSoundBuffer* stereo = Make(Pcm(2, 44100, 16), 400, 0);
    IDirectSoundBuffer* mono8 = Make(Pcm(1, 44100, 8), 100, 0);
    Fill(stereo, std::vector<int16_t>(200, 0));
    std::vector<int16_t> frames;
    for (int i = 0; i < 100; ++i) {
        frames.push_back(int16_t(1000));
        frames.push_back(int16_t(-2000));
    }
    Fill(stereo, frames);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(mono8->Lock(0, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    // 8-bit samples are unsigned around 0x80, so 0x90 is +16, and 16 * 256 = 4096 at 16 bits. The
    // mono buffer adds this to both channels.
    std::memset(p1, 0x90, n1); // +16 in 8 bits: 4096
    ASSERT_EQ(mono8->Unlock(p1, n1, p2, n2), DS_OK);
    stereo->Play(0, 0, DSBPLAY_LOOPING);
    mono8->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Mix(10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], 1000 + 4096);
        EXPECT_EQ(out[2 * i + 1], -2000 + 4096);
    }
}

TEST_F(DSoundTest, WrapsALoopingBufferAndStopsOneThatPlaysOnce)
{
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    IDirectSoundBuffer* b = Make(f, 200, 0);
    Fill(b, Ramp(100, 10));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 250 frames from a buffer of 100 make two and a half rounds and cross the loop point twice
    // within one mix.
    std::vector<int16_t> out = Mix(250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(out[2 * i], (i % 100) * 10) << i;
    uint32_t play = 0, write = 0, status = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    // Cursors count bytes: frame 50 of 16-bit mono is byte 100. Without a device the write cursor
    // equals the play cursor.
    EXPECT_EQ(play, 100u); // 50 frames into the third time round
    EXPECT_EQ(write, 100u);
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    // Play on a playing buffer doesn't rewind it, it only replaces the looping flag.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK); // from frame 50, once
    out = Mix(60);
    // Frames 50 to 99 fill the first 50 outputs, the last being 990. The rest is silence, and a
    // buffer that ended by itself returns to position 0.
    EXPECT_EQ(out[2 * 49], 990);
    EXPECT_EQ(out[2 * 50], 0);
    EXPECT_EQ(out[2 * 59], 0);
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);

    // Stop keeps the position; SetCurrentPosition moves it in whole frames.
    ASSERT_EQ(b->SetCurrentPosition(41), DS_OK);
    EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    // Byte 41 lies inside frame 20, so it is rounded down to 40. An offset equal to the size is
    // refused.
    EXPECT_EQ(play, 40u);
    EXPECT_EQ(b->SetCurrentPosition(200), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, ResamplesABufferOfAnotherRateBetweenItsFrames)
{
    IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), 200, DSBCAPS_CTRLFREQUENCY);
    Fill(b, Ramp(100, 100));
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // At 22050 Hz each output frame moves half a source frame, so every second value is the
    // midpoint of its neighbours: 0, 50, 100.
    std::vector<int16_t> out = Mix(8);
    EXPECT_EQ(std::vector<int16_t>({out[0], out[2], out[4], out[6], out[8], out[10]}),
              (std::vector<int16_t>{0, 50, 100, 150, 200, 250}));
    uint32_t play = 0, write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 8u); // four source frames
    // The new rate applies from the current position: frame 4 holds 400, and whole steps now lead
    // to 500.
    ASSERT_EQ(b->SetFrequency(44100), DS_OK);
    out = Mix(2);
    EXPECT_EQ(out[0], 400);
    EXPECT_EQ(out[2], 500);
    uint32_t frequency = 0;
    // Zero is no rate but a request to return to that of the buffer's format.
    ASSERT_EQ(b->SetFrequency(0), DS_OK);
    EXPECT_EQ(b->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 22050u);
}

TEST_F(DSoundTest, PlacesA3DBufferByTheListenerAndMutesItPastItsMaximumDistance)
{
    DSBUFFERDESC pd{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr,
                    DS3DALG_DEFAULT};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)),
              DS_OK);
    // The listener holds on by its own reference, so the primary buffer can go now.
    primary->Release();

    IDirectSoundBuffer* b =
        Make(Pcm(1, 44100, 16), 200, DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_MUTE3DATMAXDISTANCE);
    Fill(b, std::vector<int16_t>(100, 10000));
    IDirectSound3DBuffer* b3d = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)), DS_OK);
    ASSERT_EQ(b3d->SetMinDistance(10, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3d->SetMaxDistance(100, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3d->SetPosition(10, 0, 0, DS3D_IMMEDIATE), DS_OK); // to the right, at the minimum distance
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<int16_t> out = Mix(4);
    // A source at +x is fully on the right while the listener has its default orientation. At the
    // minimum distance it isn't weakened, so 10000 arrives whole.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10000);

    // Deferred changes wait for the commit: the listener turns to face +x.
    ASSERT_EQ(listener->SetOrientation(1, 0, 0, 0, 1, 0, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(b3d->SetPosition(20, 0, 0, DS3D_DEFERRED), DS_OK);
    // Neither the turn nor the new distance is heard yet. Both take effect together at the commit.
    out = Mix(1);
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    out = Mix(1);
    // Straight ahead at twice the minimum distance with rolloff 1: half the level.
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[1], 5000);
    // The level is min / (min + rolloff * (distance - min)). With rolloff 3 that is 10 / (10 + 3 *
    // 10) = 0.25, so 10000 becomes 2500; with 1 it was 10 / 20.
    ASSERT_EQ(listener->SetRolloffFactor(3, DS3D_IMMEDIATE), DS_OK);
    out = Mix(1);
    EXPECT_EQ(out[0], 2500);
    EXPECT_EQ(listener->SetRolloffFactor(11, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);

    // One unit past the maximum of 100. The buffer was created with DSBCAPS_MUTE3DATMAXDISTANCE,
    // so the result is exact silence and not just a low level.
    ASSERT_EQ(b3d->SetPosition(101, 0, 0, DS3D_IMMEDIATE), DS_OK);
    out = Mix(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    b3d->Release();
    listener->Release();
}

TEST_F(DSoundTest, FaultSwitchMakesChosenCallsFail)
{
    IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), 200, DSBCAPS_CTRLVOLUME);
    // Must come after Make and before the first Lock, so that the count covers this test's calls
    // alone.
    DSound_ResetCallCounts();
    DSound_SetFault(DSoundCall::Lock, DSERR_BUFFERLOST, 1);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    // A failed Lock sets the pointer to null, so the caller isn't left with an uninitialised one.
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // The call that failed by the fault is counted too.
    EXPECT_EQ(DSound_CallCount(DSoundCall::Lock), 2);
    DSound_SetFault(DSoundCall::DirectSoundCreate, DSERR_NODRIVER);
    // Starts as a non-null dummy that is never used, to prove that a failed create writes null.
    IDirectSound* other = reinterpret_cast<IDirectSound*>(&g_window);
    EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(other, nullptr);
    DSound_ClearFaults();
}

// Stands outside the fixture because that turns the device off. It therefore releases its own
// objects and checks the live count itself.
TEST(DSoundDevice, PlaysThroughAnAudioDeviceThatMovesThePlayCursor)
{
    // SDL's dummy driver: no sound card needed and nothing heard.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The mode and the driver variable are both set before DirectSoundCreate, which opens the
    // device.
    DSound_SetOutputMode(DSoundOutputMode::Device);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    EXPECT_TRUE(ds->HasDevice());
    ASSERT_EQ(ds->SetCooperativeLevel(&g_window, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX f = Pcm(1, 44100, 16);
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_GETCURRENTPOSITION2, 24576, 0, &f, DS3DALG_DEFAULT};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    uint32_t play = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The device moves the cursor in its own time, so the test polls every 5 ms and gives up after
    // 20 seconds. Looping keeps the buffer playing however late the first look comes.
    while (play == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    }
    EXPECT_NE(play, 0u);
    b->Release();
    EXPECT_EQ(ds->Release(), 0u);
    EXPECT_EQ(DSound_LiveObjectCount(), 0);
}
