/*
 * Drives the sound module through its public functions, from start-up to shutdown. In the fixture
 * a play goes through Sound_Play, then a Sound_Service pass made by the test starts it, PullMix
 * takes mixed frames, and later passes report its end and free the channel, so each step happens
 * at a known point. The end callbacks append their arguments to g_ends, which tests clear between
 * steps. Sound_Init does nothing while the module is running, so a test that wants other channel
 * counts must shut down first. The last test leaves the fixture and lets the real timer run the
 * service.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Q_SoundChannel.h"
#include "Sound.h"
#include "SoundTestSupport.h"
#include "TempDir.h"
#include "WaveWriter.h"
#include "acm/Acm.h"
#include "dsound/DSound.h"
#include "dsound/DirectSoundBuffer.h"
#include "win32/Win32MMTimer.h"

using wave::Bytes;

namespace {

// Its address stands for a window handle, and in one test for a mute owner; the value is not used.
int g_window;
// Arguments of the end callbacks in the order they ran. It has no lock, which works because the
// fixture's tests run the service on their own thread.
std::vector<uint32_t> g_ends;

void RecordEnd(uint32_t argument)
{
    g_ends.push_back(argument);
}

// No service tick comes from the timer during a test: the period is the
// longest the timer takes, and the test runs the service itself.
constexpr uint32_t kNoTicks = WIN32_TIMER_MAX_DELAY;

// Starts each test with the module stopped and, after it, checks that no DirectSound object, ACM
// stream or timer is left over.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        g_ends.clear();
        // Set before any Sound_Init, so that no audio device is opened and PullMix is what draws
        // the sound.
        DSound_SetOutputMode(DSoundOutputMode::None);
        // 20000 mono frames of 16 bits: 40000 data bytes, about 0.45 seconds.
        tone = wave::MakePcmWave(Pattern(20000), 1, 44100, 16);
    }
    void TearDown() override
    {
        // Comes before the counts below, which would otherwise include the objects of a running
        // module. It may also run when the test never started the module or has already stopped
        // it.
        Sound_Shutdown();
        // Faults and the reported version are global, so they would reach into the next test.
        DSound_ClearFaults();
        Acm_ClearFaults();
        Acm_SetReportedVersion(0);
        EXPECT_EQ(DSound_LiveObjectCount(), 0);
        EXPECT_EQ(Acm_OpenStreamCount(), 0);
        EXPECT_EQ(Win32_TimerCount(), 0);
        DSound_SetOutputMode(DSoundOutputMode::Device);
    }

    void Start(uint32_t g0 = 30, uint32_t g1 = 0, uint32_t g2 = 0, uint32_t g3 = 0)
    {
        // The last four numbers are the channel counts of groups 0 to 3. By default only group 0
        // has channels.
        ASSERT_EQ(Sound_Init(&g_window, kNoTicks, 5, g0, g1, g2, g3), 0);
    }

    // A looping play of the memory image.
    Q_SoundPlayRequest Request(const Bytes& image, uint32_t argument, uint32_t priority = 50)
    {
        Q_SoundPlayRequest r;
        // A pointer, not a copy: the image must outlive the play.
        r.image = image.data();
        r.imageSize = uint32_t(image.size());
        r.endCallback = &RecordEnd;
        r.callbackArgument = argument;
        // Each play overwrites the fixture's handle, so a test with several plays copies the ones
        // it needs later.
        r.outHandle = &handle;
        r.priority = priority;
        // A looping play does not run out by itself, so its handle stays valid until it is stopped
        // or gives way.
        r.loop = 1;
        return r;
    }

    // A member, so it is in place before SetUp runs and lasts until after TearDown.
    FakeClock clock{kSoundClockStart};
    Bytes tone;
    uint32_t handle = 0;
};

} // namespace

TEST_F(SoundTest, StartsOnceAndShutsDownOnlyWhenStarted)
{
    EXPECT_EQ(Sound_Shutdown(), 0);
    EXPECT_EQ(Sound_IsInitialized(), 0);
    Start(2, 1, 1, 1);
    EXPECT_EQ(Sound_IsInitialized(), 1);
    IDirectSound* first = Sound_GetDirectSound();
    // A second start succeeds but its arguments are ignored: the count stays 2 + 1 + 1 + 1 = 5,
    // not 30.
    EXPECT_EQ(Sound_Init(&g_window, kNoTicks, 5, 30, 0, 0, 0), 0);
    EXPECT_EQ(Sound_GetDirectSound(), first);
    ASSERT_EQ(Sound_GetChannelCount(), 5);
    // Group 1 first, then 0, 2 and 3.
    EXPECT_EQ(Sound_GetChannel(0)->group, 1);
    EXPECT_EQ(Sound_GetChannel(1)->group, 0);
    EXPECT_EQ(Sound_GetChannel(2)->group, 0);
    EXPECT_EQ(Sound_GetChannel(3)->group, 2);
    EXPECT_NE(Sound_GetChannel(3)->buffer3D, nullptr);
    EXPECT_EQ(Sound_GetChannel(4)->group, 3);
    EXPECT_EQ(Sound_GetMasterVolume(), 1.0f);
    EXPECT_EQ(Sound_Shutdown(), 0);
    EXPECT_EQ(Sound_GetMasterVolume(), 0.0f);
    EXPECT_EQ(Sound_IsInitialized(), 0);
}

TEST_F(SoundTest, ReleasesEverythingWhenStartUpFails)
{
    struct Case {
        const char* what;
        void (*arrange)();
        int expected;
    } cases[] = {
        {"old ACM", [] { Acm_SetReportedVersion(0x03310000); }, 9},
        {"no library", [] { DSound_SetFault(DSoundCall::LoadLibrary, DSERR_GENERIC, 1); }, 10},
        {"no entry point", [] { DSound_SetFault(DSoundCall::GetProcAddress, DSERR_GENERIC, 1); }, 11},
        {"no DirectSound", [] { DSound_SetFault(DSoundCall::DirectSoundCreate, DSERR_NODRIVER, 1); }, 1},
        {"no cooperative level", [] { DSound_SetFault(DSoundCall::SetCooperativeLevel, DSERR_GENERIC, 1); },
         1},
        {"no secondary buffer", [] { DSound_SetFault(DSoundCall::CreateSoundBuffer, DSERR_OUTOFMEMORY, 1); },
         2},
        {"no 3-D buffer", [] { DSound_SetFault(DSoundCall::QueryInterface, DSERR_NOINTERFACE, 1); }, 2},
        {"no primary format", [] { DSound_SetFault(DSoundCall::SetFormat, DSERR_BADFORMAT, 1); }, 1},
        {"no listener parameters", [] { DSound_SetFault(DSoundCall::GetAllParameters, DSERR_GENERIC, 1); },
         2},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Needs a channel in group 2, because only that group was seen to get a 3-D buffer;
        // without it the QueryInterface case would have nothing to fail.
        EXPECT_EQ(Sound_Init(&g_window, kNoTicks, 5, 2, 0, 1, 0), c.expected) << c.what;
        EXPECT_EQ(Sound_IsInitialized(), 0) << c.what;
        EXPECT_EQ(DSound_LiveObjectCount(), 0) << c.what;
        EXPECT_EQ(Win32_TimerCount(), 0) << c.what;
        // Must happen before the next case, so that each start meets a single fault.
        DSound_ClearFaults();
        Acm_SetReportedVersion(0);
    }
    // A lost primary buffer is restored and played.
    DSound_SetFault(DSoundCall::Play, DSERR_BUFFERLOST, 1);
    // No sound is played here, so both Play calls counted below belong to the primary buffer: the
    // one that fails and the one after Restore.
    DSound_ResetCallCounts();
    Start();
    EXPECT_EQ(DSound_CallCount(DSoundCall::Restore), 1);
    EXPECT_EQ(DSound_CallCount(DSoundCall::Play), 2);
}

TEST_F(SoundTest, GivesNoChannelOfAnEmptyGroupAndCallsBackBeforeReturning)
{
    Start();
    // Groups 1 to 3 exist but are empty; 4 and -1 are out of range. They get the same answer.
    for (int32_t group : {1, 2, 3, 4, -1}) {
        g_ends.clear();
        Q_SoundPlayRequest r = Request(tone, 7);
        r.group = group;
        // A leftover value, so the 0 below proves that a refused play writes the handle.
        handle = 99;
        EXPECT_EQ(Sound_Play(r), 8);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(g_ends, std::vector<uint32_t>{7});
    }
}

TEST_F(SoundTest, StealsTheFirstLessImportantChannelInIndexOrder)
{
    Start(3);
    uint32_t handles[3];
    // A smaller number is more important. A new play takes the first channel whose number is
    // greater than its own: 55 passes over 50 and takes 60, while 70 finds nothing greater than
    // 70.
    uint32_t priorities[3] = {50, 60, 70};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Sound_Play(Request(tone, uint32_t(i), priorities[i])), 0);
        handles[i] = handle;
    }
    EXPECT_EQ(Sound_Play(Request(tone, 10, 70)), 8); // the same number never takes a channel
    EXPECT_EQ(g_ends, std::vector<uint32_t>{10});
    g_ends.clear();
    ASSERT_EQ(Sound_Play(Request(tone, 11, 55)), 0);
    // The 60 gave way (not the 70), its end callback first.
    EXPECT_EQ(g_ends, std::vector<uint32_t>{1});
    // The channel now carries the new play's handle, so the old one is unknown.
    EXPECT_EQ(Sound_SetVolume(handles[1], 0.5f, 0), 3);
    EXPECT_EQ(Sound_SetVolume(handles[2], 0.5f, 0), 0);
    EXPECT_EQ(Sound_GetChannel(1)->handle, handle);
    // A stopped channel is taken before any play gives way.
    EXPECT_EQ(Sound_Stop(handles[2], 0), 0);
    // Cleared after the stop, so that the list shows only what the new play causes. At 90 it could
    // push out neither of the others, so success means it got the stopped channel.
    g_ends.clear();
    ASSERT_EQ(Sound_Play(Request(tone, 12, 90)), 0);
    EXPECT_TRUE(g_ends.empty());
    EXPECT_EQ(Sound_GetChannel(2)->handle, handle);
}

TEST_F(SoundTest, PlaysTheMemoryImageOfARequestWithoutAName)
{
    Start();
    std::vector<int16_t> source = Pattern(20000);
    Q_SoundPlayRequest r = Request(tone, 1);
    r.pan = 1.0f;
    ASSERT_EQ(Sound_Play(r), 0);
    EXPECT_NE(handle, 0u);
    // Sound_Play only prepares the channel; this pass starts it, so the first mixed frame is the
    // first sample.
    Sound_Service(0, 0, 0, 0, 0);
    MixedFrames mixed = PullMix(Sound_GetDirectSound(), 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(mixed.right[i], source[i]) << i;
        ASSERT_EQ(mixed.left[i], 0) << i; // panned right
    }
}

TEST_F(SoundTest, PlaysAFileAndReportsMissingAndForeignFiles)
{
    TempDir dir;
    std::vector<int16_t> source = Pattern(3000);
    ASSERT_TRUE(wave::WriteFile(dir / "Sound" / "Hit.wav", wave::MakePcmWave(source, 1, 44100, 16)));
    // "RIFX" in place of "RIFF": the file opens, but its header is refused.
    ASSERT_TRUE(wave::WriteFile(dir / "text.wav", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}));
    Start();
    struct Case {
        Q_String name;
        // The file was written as Sound/Hit.wav, so this path also checks that case is ignored.
        int expected;
    } cases[] = {{EnginePath(dir / "SOUND" / "hit.WAV"), 0},
                 {EnginePath(dir / "missing.wav"), 4},
                 {EnginePath(dir / "text.wav"), 6}};
    for (const Case& c : cases) {
        g_ends.clear();
        // No image is given; the name set next selects the file.
        Q_SoundPlayRequest r = Request({}, 5);
        r.name = &c.name;
        r.loop = 0;
        EXPECT_EQ(Sound_Play(r), c.expected);
        // A failed play has already called back when it returns; a good one has not.
        EXPECT_EQ(g_ends.size(), c.expected ? 1u : 0u);
        EXPECT_EQ(handle != 0, c.expected == 0);
    }
    Sound_Service(0, 0, 0, 0, 0);
    MixedFrames mixed = PullMix(Sound_GetDirectSound(), 3000);
    EXPECT_EQ(mixed.left, source);
}

TEST_F(SoundTest, RefusesBadSoundsWithoutCrashing)
{
    Start();
    struct Case {
        const char* what;
        Bytes image;
        int expected;
    };
    std::vector<Case> cases;
    {
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(0, 44100, 16));
        f.AddChunk("data", Bytes(100));
        cases.push_back({"zero channels", f.Build(), 6});
    }
    {
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(1, 0, 16));
        f.AddChunk("data", Bytes(100));
        cases.push_back({"zero sample rate", f.Build(), 6});
    }
    {
        Bytes truncated = tone;
        // 20022 of 40044 bytes remain, while the data chunk still claims 40000.
        truncated.resize(truncated.size() / 2);
        cases.push_back({"truncated data chunk", truncated, 5});
    }
    {
        wave::WaveFile f;
        f.AddChunk("fmt ", wave::PcmFormat(1, 44100, 16));
        f.AddChunkWithSize("data", 0x7FFFFFFF, Bytes(100));
        cases.push_back({"data size past the end", f.Build(), 5});
    }
    cases.push_back({"header only", Bytes(tone.begin(), tone.begin() + 12), 6});
    for (const Case& c : cases) {
        g_ends.clear();
        EXPECT_EQ(Sound_Play(Request(c.image, 3)), c.expected) << c.what;
        EXPECT_EQ(g_ends, std::vector<uint32_t>{3}) << c.what;
        EXPECT_EQ(handle, 0u) << c.what;
    }
    // A sound the conversion cannot take (MS ADPCM of another rate) fails
    // when it starts: the service calls back and frees the channel.
    Bytes otherRate = wave::MakeMsAdpcmWave(wave::Tone(300, 22050, 2000, 8000), 1, 22050, 512);
    g_ends.clear();
    // The file itself is well formed, so the play is accepted and gets a handle. The failure shows
    // up in the service pass.
    ASSERT_EQ(Sound_Play(Request(otherRate, 4)), 0);
    EXPECT_TRUE(g_ends.empty());
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(g_ends, std::vector<uint32_t>{4});
    EXPECT_EQ(Sound_Stop(handle, 0), 3);
    // ADPCM whose first block has a predictor index out of range.
    Bytes adpcm = wave::MakeMsAdpcmWave(wave::Tone(300, 44100, 4000, 8000), 1, 44100, 512);
    // Hits the first byte of the first block, its predictor index. The format's standard table has
    // seven entries, 0 to 6, so 7 is the first index outside it.
    adpcm[adpcm.size() - 4 * 512] = 7; // four blocks of 1012 frames
    g_ends.clear();
    ASSERT_EQ(Sound_Play(Request(adpcm, 5)), 0);
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(g_ends, std::vector<uint32_t>{5});
}

TEST_F(SoundTest, StartsAtTheBeginningForAnOffsetOutsideTheSound)
{
    Start();
    std::vector<int16_t> source = Pattern(20000);
    float duration = 20000.0f / 44100.0f;
    // The exact duration counts as outside too, since no frame is left to play there.
    for (float offset : {-1.0f, duration, 100.0f}) {
        Q_SoundPlayRequest r = Request(tone, 1);
        r.startOffset = offset;
        ASSERT_EQ(Sound_Play(r), 0) << offset;
        Q_SoundChannel* channel = Sound_FindChannel(handle);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->writtenBytes, 0u) << offset;
        EXPECT_EQ(channel->reader.GetDataPosition(), 0u) << offset;
        Sound_Stop(handle, 0);
    }
    Q_SoundPlayRequest r = Request(tone, 1);
    r.startOffset = 0.25f;
    ASSERT_EQ(Sound_Play(r), 0);
    // 0.25 s * 44100 = 11025 frames of 2 bytes, so the reader stands at byte 22050.
    EXPECT_EQ(Sound_FindChannel(handle)->reader.GetDataPosition(), 2u * 11025);
}

TEST_F(SoundTest, KeepsAnEndedHandleUntilTheNextPass)
{
    Start();
    Q_SoundPlayRequest r = Request(wave::MakePcmWave(Pattern(500), 1, 44100, 16), 9);
    Bytes image = wave::MakePcmWave(Pattern(500), 1, 44100, 16);
    // Request stored the address of a temporary that is gone by now, so the request is pointed at
    // the named image before it is played.
    r.image = image.data();
    r.imageSize = uint32_t(image.size());
    r.loop = 0;
    ASSERT_EQ(Sound_Play(r), 0);
    Sound_Service(0, 0, 0, 0, 0);
    // 1764 frames are 40 ms, well beyond the 500 frames of the sound, so the next pass finds it
    // finished.
    PullMix(Sound_GetDirectSound(), 1764);
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(g_ends, std::vector<uint32_t>{9});
    // Ended (state 2): the handle still answers, pause and resume change nothing.
    EXPECT_EQ(Sound_Pause(handle, 0), 0);
    EXPECT_EQ(Sound_FindChannel(handle)->state, Q_SoundChannel::kStopRequested);
    EXPECT_EQ(Sound_SetVolume(handle, 0.5f, 0), 0);
    // This pass frees the channel. The one before only marked the play as ended, which gives its
    // owner one pass in which the handle still works.
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(Sound_SetVolume(handle, 0.5f, 0), 3);
    EXPECT_EQ(Sound_Stop(handle, 0), 3);
    EXPECT_EQ(g_ends.size(), 1u);
}

TEST_F(SoundTest, AnswersHandleZeroAndUnknownHandles)
{
    Start();
    // Volume and pan answer 1 for handle 0 and 3 for an unknown handle; stop, pause and resume
    // below give 3 for both.
    EXPECT_EQ(Sound_SetVolume(0, 0.5f, 0), 1);
    EXPECT_EQ(Sound_SetPan(0, 0.5f), 1);
    EXPECT_EQ(Sound_SetVolume(12345, 0.5f, 0), 3);
    EXPECT_EQ(Sound_SetPan(12345, 0.5f), 3);
    // Free channels have handle 0: the others refuse it rather than find one.
    EXPECT_EQ(Sound_Stop(0, 0), 3);
    EXPECT_EQ(Sound_Pause(0, 0), 3);
    EXPECT_EQ(Sound_Resume(0, 0), 3);
    ASSERT_EQ(Sound_Play(Request(tone, 1)), 0);
    EXPECT_EQ(Sound_Resume(handle, 0), 0); // not paused: nothing changes
    EXPECT_EQ(Sound_FindChannel(handle)->state, Q_SoundChannel::kStarting);
    EXPECT_EQ(Sound_Pause(handle, 0), 0);
    EXPECT_EQ(Sound_FindChannel(handle)->state, Q_SoundChannel::kPaused);
    // The play was paused before any service pass had started it, so resume returns it to the
    // starting state.
    EXPECT_EQ(Sound_Resume(handle, 0), 0);
    EXPECT_EQ(Sound_FindChannel(handle)->state, Q_SoundChannel::kStarting);
}

TEST_F(SoundTest, IssuesHandlesThatAreNeverZeroNorInUse)
{
    Start(2);
    ASSERT_EQ(Sound_Play(Request(tone, 1)), 0);
    uint32_t first = handle;
    for (int i = 0; i < 100; ++i) {
        // A handle equal to one in use would let a call reach the wrong play, and 0 marks a free
        // channel.
        uint32_t h = Sound_NextHandle();
        EXPECT_NE(h, 0u);
        EXPECT_NE(h, first);
    }
}

TEST_F(SoundTest, MutesWithAnOwnerAndRestoresTheVolumeOfBeforeTheFirstMute)
{
    EXPECT_EQ(Sound_Mute(&g_window), 1); // before start-up
    Start();
    ASSERT_EQ(Sound_Play(Request(tone, 1)), 0);
    Sound_Service(0, 0, 0, 0, 0);
    IDirectSoundBuffer* buffer = Sound_FindChannel(handle)->buffer;
    // DirectSound volumes run from -10000 to 0, so a leftover 1 would show that GetVolume wrote
    // nothing.
    int32_t volume = 1;
    Sound_SetMasterVolume(0.5f, 0);
    int owner1, owner2;
    EXPECT_EQ(Sound_Mute(&owner1), 0);
    EXPECT_EQ(Sound_GetMuteOwner(), &owner1);
    EXPECT_EQ(Sound_GetMasterVolume(), 0.0f);
    buffer->GetVolume(&volume);
    EXPECT_EQ(volume, -10000);
    // The second mute changes the owner but must not save the volume again: it is 0 by now, and
    // the unmute would then restore silence instead of 0.5.
    EXPECT_EQ(Sound_Mute(&owner2), 0);
    EXPECT_EQ(Sound_GetMuteOwner(), &owner2);
    EXPECT_EQ(Sound_Mute(nullptr), 0);
    EXPECT_EQ(Sound_GetMuteOwner(), nullptr);
    EXPECT_EQ(Sound_GetMasterVolume(), 0.5f);
    buffer->GetVolume(&volume);
    EXPECT_EQ(volume, Q_SoundAttenuation(0.5f));
    EXPECT_EQ(Sound_Mute(nullptr), 0); // not muted: nothing changes
    EXPECT_EQ(Sound_GetMasterVolume(), 0.5f);

    // While muted a new master volume is only kept for the unmute.
    Sound_Mute(&owner1);
    EXPECT_EQ(Sound_SetMasterVolume(0.25f, 0), 0);
    EXPECT_EQ(Sound_GetMasterVolume(), 0.0f);
    Sound_Mute(nullptr);
    EXPECT_EQ(Sound_GetMasterVolume(), 0.25f);
}

TEST_F(SoundTest, CommitsTheListenerAtTheNextPassWhenThereAre3DChannels)
{
    for (uint32_t group2 : {0u, 2u}) {
        Start(30, 0, group2, 0);
        // Reset after the start, so that commits made by start-up do not count.
        DSound_ResetCallCounts();
        EXPECT_EQ(Sound_SetRolloffFactor(10.0f), 0);
        DS3DLISTENER listener{};
        ASSERT_EQ(Sound_GetListener(&listener), 0);
        // The new value can be read at once, before it is committed.
        EXPECT_EQ(listener.flRolloffFactor, 10.0f);
        EXPECT_EQ(DSound_CallCount(DSoundCall::CommitDeferredSettings), 0);
        Sound_Service(0, 0, 0, 0, 0);
        // The second pass has no new change, so the count must stay at 1 with 3-D channels, and at
        // 0 without them.
        Sound_Service(0, 0, 0, 0, 0);
        EXPECT_EQ(DSound_CallCount(DSoundCall::CommitDeferredSettings), group2 ? 1 : 0);
        Sound_Shutdown();
    }
}

TEST_F(SoundTest, SkipsAServicePassThatFindsThePreviousOneRunning)
{
    Start(2);
    // Channel 1 holds an ended play that the next pass frees.
    ASSERT_EQ(Sound_Play(Request(tone, 1)), 0);
    ASSERT_EQ(Sound_Play(Request(tone, 2)), 0);
    uint32_t second = handle;
    ASSERT_EQ(Sound_Stop(second, 0), 0);
    g_ends.clear();
    // Channel 0's start fails inside the pass; its callback ticks the
    // service again, which must return at once.
    static int32_t stateSeenInside;
    // With its reader closed the play cannot start, which makes the pass run the end callback.
    Sound_GetChannel(0)->reader.Close();
    Sound_GetChannel(0)->endCallback = [](uint32_t) {
        Sound_Service(0, 0, 0, 0, 0);
        stateSeenInside = Sound_GetChannel(1)->state;
    };
    // Neither state checked below is expected to be -1, so a callback that never ran would be
    // noticed.
    stateSeenInside = -1;
    Sound_Service(0, 0, 0, 0, 0);
    // Had the inner call done a full pass, channel 1 would be free already. The outer pass frees
    // it afterwards.
    EXPECT_EQ(stateSeenInside, Q_SoundChannel::kStopRequested);
    EXPECT_EQ(Sound_GetChannel(1)->state, Q_SoundChannel::kFree);
}

TEST(SoundTimer, RunsTheServiceOnTheTimerThreadUntilAPlayEnds)
{
    // The real timer and an audio device on SDL's dummy driver; no timing is asserted.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DSound_SetOutputMode(DSoundOutputMode::Device);
    // A period of 5 in place of kNoTicks, so the timer really runs the service.
    ASSERT_EQ(Sound_Init(&g_window, 5, 5, 4, 0, 0, 0), 0);
    // Atomic, because the callback runs on the timer thread while this thread polls the value.
    static std::atomic<int> ended{0};
    ended = 0;
    // 2205 frames last 50 ms.
    Bytes image = wave::MakePcmWave(Pattern(2205), 1, 44100, 16);
    Q_SoundPlayRequest r;
    r.image = image.data();
    r.imageSize = uint32_t(image.size());
    r.endCallback = [](uint32_t) { ++ended; };
    uint32_t handle = 0;
    r.outHandle = &handle;
    r.priority = 50;
    r.volume = 1.0f;
    ASSERT_EQ(Sound_Play(r), 0);
    // The limit only keeps a play that never ends from hanging the run; the check after the loop
    // then fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ended == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ended, 1);
    // Stops the module while the image is still alive. This test has no TearDown, so it does its
    // own shutdown and counts.
    EXPECT_EQ(Sound_Shutdown(), 0);
    EXPECT_EQ(Win32_TimerCount(), 0);
    EXPECT_EQ(DSound_LiveObjectCount(), 0);
}
