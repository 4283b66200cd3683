// The simulated devices' own behaviour: capture and playback timing, the recorded track.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "backends/headless/SimAudio.h"
#include "signals/WavFile.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::headless;
using platform::AudioFormat;
using platform::AudioStatus;
using platform::Micros;
using signals::LoadMono;
using signals::MonoSound;

TEST(SimAudioClock, CaptureComesInChunksOnTheVirtualClockAndStallsOrDiesWhenTold) {
    SimAudio audio;
    ASSERT_EQ(audio.OpenCapture(AudioFormat{}), AudioStatus::Ok);
    EXPECT_EQ(audio.NextEvent(0), platform::kForever);  // not started
    audio.StartCapture();
    // A chunk is 1024 samples, which take 128000 microseconds at 8000 Hz. One microsecond earlier
    // nothing can be read yet.
    EXPECT_EQ(audio.NextEvent(0), 128'000);
    audio.AdvanceTo(127'999);
    std::vector<int16_t> buffer(100000);
    EXPECT_EQ(audio.ReadCapture(buffer.data(), buffer.size()), 0u);
    // Eight chunks are due by now, 8 * 1024 = 8192 samples, and the ninth is due at 9 * 128000 =
    // 1152000.
    audio.AdvanceTo(1'024'000);
    EXPECT_EQ(audio.ReadCapture(buffer.data(), buffer.size()), 8192u);
    EXPECT_EQ(audio.NextEvent(1'024'000), 1'152'000);

    // The limit counts from the start of capture, so 808 samples are left after the 8192 already
    // read. It needn't fall on a chunk boundary.
    audio.SetCaptureStallAfter(9000);
    audio.AdvanceTo(10'000'000);
    EXPECT_EQ(audio.ReadCapture(buffer.data(), buffer.size()), 9000u - 8192u);
    EXPECT_EQ(audio.NextEvent(10'000'000), platform::kForever);

    audio.SetCaptureDiesAt(12'000'000);
    // A stalled device has no further chunk to announce, but its death is still an event, so a
    // waiting host wakes for it.
    EXPECT_EQ(audio.NextEvent(10'000'000), 12'000'000);
    audio.AdvanceTo(12'000'000);
    EXPECT_TRUE(audio.CaptureLost());
    audio.CloseCapture();
    EXPECT_EQ(audio.OpenCapture(AudioFormat{}), AudioStatus::NoDevice);
}

TEST_F(TempDir, PlaybackIsRecordedAtItsTimeAndSavedAsWav) {
    SimAudio audio;
    // Opening at 0.5 s puts 0.5 * 8000 = 4000 samples of silence ahead of the tone in the track.
    audio.AdvanceTo(500'000);
    ASSERT_EQ(audio.OpenPlayback(0, AudioFormat{}), AudioStatus::Ok);
    std::vector<int16_t> tone(1500, 7);
    EXPECT_EQ(audio.PlaybackRoom(), 2048u);
    audio.WritePlayback(tone.data(), tone.size());
    EXPECT_EQ(audio.NextEvent(500'000), 500'000);  // the device takes its first chunk now
    audio.AdvanceTo(2'000'000);
    const auto& track = audio.PlaybackTrack();
    // The track ends with the last sample played, not at the current time, which would make it
    // 16000 long.
    ASSERT_EQ(track.size(), 4000u + 1500u);
    EXPECT_EQ(track[3999], 0);
    EXPECT_EQ(track[4000], 7);
    EXPECT_EQ(audio.NextEvent(2'000'000), platform::kForever);  // nothing left to play

    std::string path = (dir / "out.wav").string(), error;
    ASSERT_TRUE(audio.SavePlayback(path, error)) << error;
    MonoSound back;
    ASSERT_TRUE(LoadMono(path, back, error)) << error;
    EXPECT_EQ(back.rate, 8000u);
    ASSERT_EQ(back.samples.size(), track.size());
    // Loaded samples are floats scaled by 1/32768, so multiplying gives back the 7 that was
    // written.
    EXPECT_FLOAT_EQ(back.samples[4000] * 32768, 7);
    EXPECT_FALSE(audio.SavePlayback((dir / "no/such/dir/out.wav").string(), error));
}

}  // namespace
