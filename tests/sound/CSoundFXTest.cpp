/*
 * Drives the CSoundFX player together with the sound module beneath it. The fixture works in a
 * temporary folder with a generated wave file, without an output device and on a clock the tests
 * set, so a test decides when a service pass runs and how far a fade has come. The sound module is
 * started before the player and shut down after it, and no DirectSound object may be left at the
 * end. The last test stands apart: it uses the real timer thread to bring the player's lock and
 * the channel lock into contact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "CSoundFX.h"
#include "Q_SoundChannel.h"
#include "Sound.h"
#include "SoundTestSupport.h"
#include "TempDir.h"
#include "WaveWriter.h"
#include "ZpkWriter.h"
#include "dsound/DSound.h"
#include "win32/Win32MMTimer.h"

namespace fs = std::filesystem;

namespace {

// Only its address is used, as the window argument of Sound_Init.
int g_window;
// With the longest delay the service timer does not come due during a test, so the passes are
// those a test asks for with Sound_Service.
constexpr uint32_t kNoTicks = WIN32_TIMER_MAX_DELAY;

// The editor's set-up in a data folder of its own: the sound module with 30
// channels of group 0 and the player with 30 channels.
class CSoundFXTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Kept so that TearDown can leave the temporary folder before the member that owns it is
        // destroyed.
        previous = fs::current_path();
        root = fs::canonical(temp.Path());
        fs::current_path(root);
        std::vector<int16_t> loop = Pattern(20000);
        ASSERT_TRUE(
            wave::WriteFile(root / "Sound" / "SFX" / "Loop.wav", wave::MakePcmWave(loop, 1, 44100, 16)));
        DSound_SetOutputMode(DSoundOutputMode::None);
    }
    void TearDown() override
    {
        // The player goes first, because its Shutdown refuses once the sound module is down. The
        // results are not checked, since a test may have shut down the player itself.
        CSoundFX::Shutdown(0);
        Sound_Shutdown();
        fs::current_path(previous);
        EXPECT_EQ(DSound_LiveObjectCount(), 0);
        DSound_SetOutputMode(DSoundOutputMode::Device);
    }
    void Start()
    {
        ASSERT_EQ(Sound_Init(&g_window, kNoTicks, 5, 30, 0, 0, 0), 0);
        ASSERT_EQ(CSoundFX::Init(30), 0);
        // The listener stands at the origin, looks along +x and has +z up, so +y is on the left
        // and gives a negative pan.
        CSoundFX::SetListenerPosition(Q_Vec3(0, 0, 0));
        CSoundFX::SetListenerOrientation(Q_Vec3(1, 0, 0), Q_Vec3(0, 0, 1));
    }
    int PlayLoop(uint32_t* handle)
    {
        return CSoundFX::Play(Q_String("Sound\\SFX\\Loop.wav"), handle, nullptr, 0, 50, 1, 1.0f, 0.0f, 0.0f);
    }
    CSoundFXChannel Channel(uint32_t index)
    {
        // The result is a copy of the channel's present state; a test reads it again after each
        // step that may change it.
        CSoundFXChannel c;
        CSoundFX::GetChannel(index, &c);
        return c;
    }

    FakeClock clock{kSoundClockStart};
    TempDir temp;
    fs::path root, previous;
};

} // namespace

TEST_F(CSoundFXTest, StartsOnceAndShutsDownOnlyWhenBothAreStarted)
{
    ASSERT_EQ(Sound_Init(&g_window, kNoTicks, 5, 30, 0, 0, 0), 0);
    EXPECT_EQ(CSoundFX::Shutdown(0), CSOUNDFX_NOT_STARTED);
    ASSERT_EQ(CSoundFX::Init(30), 0);
    EXPECT_EQ(CSoundFX::Init(30), CSOUNDFX_ALREADY_STARTED);
    EXPECT_EQ(CSoundFX::GetChannelCount(), 30u);
    EXPECT_EQ(CSoundFX::GetArchiveMount(), nullptr); // no "Sound\SFX.ZPK" here
    Sound_Shutdown();
    EXPECT_EQ(CSoundFX::Shutdown(0), CSOUNDFX_SOUND_NOT_STARTED);
    // The refused Shutdown has left the player started, so it can be shut down now without another
    // Init.
    ASSERT_EQ(Sound_Init(&g_window, kNoTicks, 5, 30, 0, 0, 0), 0);
    EXPECT_EQ(CSoundFX::Shutdown(0), 0);
    EXPECT_EQ(CSoundFX::IsInitialized(), 0);
}

TEST_F(CSoundFXTest, RefusesAPlayWhenAllChannelsAreActive)
{
    Start();
    for (int i = 0; i < 30; ++i) {
        uint32_t handle = 0;
        ASSERT_EQ(PlayLoop(&handle), 0) << i;
        EXPECT_NE(handle, 0u);
        // While no play has ended, play i sits in channel i; other tests rely on this when they
        // look at channel 0 or 1.
        EXPECT_EQ(Channel(uint32_t(i)).handle, handle);
    }
    uint32_t handle = 7;
    EXPECT_EQ(PlayLoop(&handle), 1);
    EXPECT_EQ(handle, 7u); // untouched
    int32_t any = 0;
    EXPECT_EQ(CSoundFX::IsAnyActive(&any), 1);
    EXPECT_EQ(any, 1);
}

TEST_F(CSoundFXTest, ClearsTheChannelOfAPlayThatFails)
{
    Start();
    uint32_t handle = 5;
    // A play refused for want of a channel leaves the handle alone, but this one took a channel
    // before the file was found missing, so the handle is set to 0 and the channel is given back.
    EXPECT_EQ(CSoundFX::Play(Q_String("Sound\\SFX\\Missing.wav"), &handle, nullptr, 0, 50, 1, 1.0f, 0, 0), 4);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(Channel(0).active, 0);
    EXPECT_EQ(Channel(0).kind, -1);
    // Asks for group 2, while the sound module was started with channels of group 0 only.
    EXPECT_EQ(CSoundFX::Play(Q_String("Sound\\SFX\\Loop.wav"), &handle, nullptr, 2, 50, 1, 1.0f, 0, 0), 8);
    EXPECT_EQ(Channel(0).active, 0);
    int32_t any = 1;
    EXPECT_EQ(CSoundFX::IsAnyActive(&any), 0);
}

TEST_F(CSoundFXTest, AttenuatesByDistanceAndPansByTheSideOfTheLineOfSight)
{
    Start();
    struct Case {
        Q_Vec3 position;
        float volume, pan;
    } cases[] = {
        {{5, 0, 0}, 1.0f, 0.0f},    {{30, 0, 0}, 0.5f, 0.0f},   {{60, 0, 0}, 0.0f, 0.0f},
        {{0, 5, 0}, 1.0f, -0.5f},   {{0, -5, 0}, 1.0f, 0.5f},   {{20, 0, 0}, 0.75f, 0.0f},
        {{-20, 0, 0}, 0.75f, 0.0f}, {{0, 20, 0}, 0.75f, -1.0f},
    };
    for (const Case& c : cases) {
        float volume = -1, pan = -2;
        // Between the two distances the volume falls in a straight line: at 30 it is 1 - (30 - 10)
        // / 40 = 0.5, and from 50 on it is 0. The pan in these cases is the sideways distance over
        // the minimum distance, held to 1: 5 / 10 = 0.5, while 20 / 10 gives 1.
        CSoundFX::Attenuate(c.position, 10, 50, 1.0f, &volume, &pan);
        EXPECT_NEAR(volume, c.volume, 1e-6) << c.position.x << "," << c.position.y;
        EXPECT_NEAR(pan, c.pan, 1e-6) << c.position.x << "," << c.position.y;
    }
    // Height counts for the distance, not for the pan; the position is kept.
    CSoundFX::SetListenerPosition(Q_Vec3(0, 0, 10));
    Q_Vec3 above(0, 5, 40);
    float volume, pan;
    CSoundFX::Attenuate(above, 10, 50, 0.8f, &volume, &pan);
    // The listener is 10 up, so the offset is (0, 5, 30) and the distance sqrt(25 + 900), about
    // 30.4. The sideways part is still 5, hence the pan of 5 / 10.
    EXPECT_NEAR(volume, 0.8f * (1.0f - (std::sqrt(925.0f) - 10.0f) / 40.0f), 1e-5);
    EXPECT_NEAR(pan, -0.5f, 1e-6);
    EXPECT_EQ(above.z, 40.0f);
}

TEST_F(CSoundFXTest, LeavesAPlayWithoutAPositionAloneUntilItGetsOne)
{
    Start();
    uint32_t handle = 0;
    ASSERT_EQ(CSoundFX::Play3D(Q_String("Sound\\SFX\\Loop.wav"), &handle, nullptr, 0, 50, 1, 0.7f, nullptr,
                               10, 50, 0),
              0);
    Q_SoundChannel* sound = Sound_FindChannel(handle);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->volume, 0.7f);
    EXPECT_EQ(sound->pan, 0.0f);
    EXPECT_EQ(Channel(0).noPosition, 1);
    // From 1000 away a sound with a position would fall silent; this one has none, so Update must
    // leave its volume.
    CSoundFX::SetListenerPosition(Q_Vec3(1000, 0, 0));
    CSoundFX::Update();
    EXPECT_EQ(sound->volume, 0.7f);

    // Now 5 to the left of the listener and inside the minimum distance of 10: full volume of the
    // play, half pan.
    EXPECT_EQ(CSoundFX::SetPosition(handle, Q_Vec3(1000, 5, 0)), 0);
    CSoundFX::Update();
    EXPECT_EQ(sound->volume, 0.7f);
    EXPECT_FLOAT_EQ(sound->pan, -0.5f);
    // The distance of 5 now lies beyond the maximum of 2, which silences the sound, and 5 / 1 is
    // held at a full pan.
    EXPECT_EQ(CSoundFX::SetMaxDistance(handle, 2), 0);
    EXPECT_EQ(CSoundFX::SetMinDistance(handle, 1), 0);
    CSoundFX::Update();
    EXPECT_EQ(sound->volume, 0.0f);
    EXPECT_EQ(sound->pan, -1.0f);

    // No play has this handle. The position and distance setters answer 1 to that, SetVolume
    // answers 3.
    EXPECT_EQ(CSoundFX::SetPosition(handle + 1, Q_Vec3()), 1);
    EXPECT_EQ(CSoundFX::SetMinDistance(handle + 1, 1), 1);
    EXPECT_EQ(CSoundFX::SetMaxDistance(handle + 1, 1), 1);
    EXPECT_EQ(CSoundFX::SetVolume(handle + 1, 0.5f), 3);
    EXPECT_EQ(CSoundFX::SetVolume(handle, 0.25f), 0);
    EXPECT_EQ(Channel(0).volume, 0.25f);
}

TEST_F(CSoundFXTest, KeepsAStoppedPlayActiveUntilItsEndCallback)
{
    Start();
    uint32_t first = 0, second = 0;
    ASSERT_EQ(PlayLoop(&first), 0);
    ASSERT_EQ(PlayLoop(&second), 0);
    EXPECT_EQ(CSoundFX::Stop(first, 0), 0);
    EXPECT_EQ(Channel(0).active, 0); // stopped at once: the callback has run
    // The second play has to be started by a pass before a stop with a fade has anything to fade.
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(CSoundFX::Stop(second, 1.0f), 0);
    EXPECT_EQ(Channel(1).active, 1);
    // Past the fade of 1000 ms, so the next pass ends the play and runs its callback.
    clock.AdvanceMilliseconds(1100);
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(Channel(1).active, 0);
    EXPECT_EQ(CSoundFX::Stop(second, 0), 0); // the ended play's handle lasts until the next pass
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(CSoundFX::Stop(second, 0), 3);
    int32_t any = 1;
    EXPECT_EQ(CSoundFX::IsAnyActive(&any), 0);
    EXPECT_EQ(CSoundFX::StopAll(0), 0); // none active
}

TEST_F(CSoundFXTest, PausesAndResumesEveryActivePlay)
{
    Start();
    uint32_t a = 0, b = 0;
    ASSERT_EQ(PlayLoop(&a), 0);
    ASSERT_EQ(PlayLoop(&b), 0);
    // Takes both plays from starting to playing; a play paused before its first pass would resume
    // to the starting state instead.
    Sound_Service(0, 0, 0, 0, 0);
    EXPECT_EQ(CSoundFX::PauseAll(0), 0);
    EXPECT_EQ(Sound_FindChannel(a)->state, Q_SoundChannel::kPaused);
    EXPECT_EQ(Sound_FindChannel(b)->state, Q_SoundChannel::kPaused);
    EXPECT_EQ(CSoundFX::ResumeAll(0), 0);
    EXPECT_EQ(Sound_FindChannel(a)->state, Q_SoundChannel::kPlaying);
    EXPECT_EQ(CSoundFX::StopAll(0), 0);
    // The result pointer may be null when only the return value is wanted.
    EXPECT_EQ(CSoundFX::IsAnyActive(nullptr), 0);
}

TEST_F(CSoundFXTest, PlaysSoundsFromTheMountedSoundEffectArchive)
{
    std::vector<int16_t> boom = Pattern(3000);
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Sound\\SFX\\Boom.wav", wave::MakePcmWave(boom, 1, 44100, 16)));
    ASSERT_TRUE(writer.Write(root / "Sound" / "SFX.ZPK"));
    // The archive is mounted while the player starts, so the file has to be written before this.
    Start();
    ASSERT_NE(CSoundFX::GetArchiveMount(), nullptr);
    uint32_t handle = 0;
    ASSERT_EQ(CSoundFX::Play(Q_String("Sound\\SFX\\Boom.wav"), &handle, nullptr, 0, 50, 0, 1.0f, 0.0f, 0.0f),
              0);
    // The pass fills the buffer and starts the play; without it the mix would be silent. At full
    // volume and the mixer's own rate the samples come out unchanged.
    Sound_Service(0, 0, 0, 0, 0);
    MixedFrames mixed = PullMix(Sound_GetDirectSound(), 3000);
    EXPECT_EQ(mixed.left, boom);
    ASSERT_EQ(CSoundFX::Shutdown(0), 0);
    EXPECT_EQ(CSoundFX::GetArchiveMount(), nullptr);
}

TEST(CSoundFXThreads, TakesItsLockOnlyAfterTheChannelLockWhilePlaysEndOnTheTimer)
{
    // Plays end on the timer thread (their callbacks take the player's lock
    // inside the channel lock) while this thread plays, moves and stops
    // sounds.  It must simply finish; nothing is timed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy driver chosen above lets the device output run on a machine without sound
    // hardware.
    DSound_SetOutputMode(DSoundOutputMode::Device);
    TempDir temp;
    fs::path previous = fs::current_path();
    fs::current_path(fs::canonical(temp.Path()));
    ASSERT_TRUE(wave::WriteFile("Sound/SFX/Tick.wav", wave::MakePcmWave(Pattern(300), 1, 44100, 16)));
    // With a delay of 1 in place of kNoTicks the timer thread services the channels by itself.
    ASSERT_EQ(Sound_Init(&g_window, 1, 1, 8, 0, 0, 0), 0);
    ASSERT_EQ(CSoundFX::Init(8), 0);
    Q_String name("Sound\\SFX\\Tick.wav");
    for (int i = 0; i < 400; ++i) {
        uint32_t handle = 0;
        Q_Vec3 position(float(i % 7), 1.0f, 0.0f);
        // The result is not checked: with 8 channels a play may be refused, and the handle then
        // stays 0 for the calls below.
        CSoundFX::Play3D(name, &handle, nullptr, 0, 50 + i % 3, 0, 1.0f, &position, 1, 20, 0);
        CSoundFX::Update();
        CSoundFX::SetVolume(handle, 0.5f);
        if (i % 5 == 0)
            CSoundFX::Stop(handle, 0);
        // A short sleep now and then lets the timer thread end some plays, so that channels become
        // free again.
        if (i % 50 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(CSoundFX::Shutdown(0.01f), 0);
    EXPECT_EQ(Sound_Shutdown(), 0);
    fs::current_path(previous);
    DSound_SetOutputMode(DSoundOutputMode::Device);
    EXPECT_EQ(DSound_LiveObjectCount(), 0);
}
