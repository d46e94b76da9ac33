// The renderer's WAV header, read back by its own reader: both forms, RIFF
// and (past 4 GB of samples) RF64.
#include "host/WavStream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>

namespace
{
// rf64 selects the RF64 form. The last case writes 600,000,000 × 2 × 4 = 4.8e9 bytes of samples,
// past the 4,294,967,296 bytes that RIFF's sizes can count.
struct HeaderCase
{
    const char* name;
    int channels;
    juce::int64 frames;
    bool rf64;
};

// Lets googletest print a case by its name instead of its bytes.
void PrintTo (const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

const HeaderCase headerCases[] = {
    { "RiffStereo", 2, 48000, false },
    { "RiffMonoOneFrame", 1, 1, false },
    { "RiffStereoNoFrames", 2, 0, false },
    { "Rf64StereoPastFourGigabytes", 2, 600000000, true },
};

class WavHeader : public testing::TestWithParam<HeaderCase>
{
};
} // namespace

// The header, followed by a hole as long as its samples, reads as the silent
// file it describes.
TEST_P (WavHeader, ReadsBackAsTheFileItDescribes)
{
    const auto& c = GetParam();
    juce::TemporaryFile temporary (".wav");
    const auto file = temporary.getFile();
    const auto header = host::floatWavHeader (44100.0, c.channels, c.frames, c.rf64);
    ASSERT_TRUE (file.replaceWithData (header.getData(), header.getSize()));
    // The samples are 32-bit floats, so RiffStereo adds 48000 × 2 × 4 = 384,000 bytes after the
    // header. The off_t casts keep the RF64 product from overflowing int.
    const auto size = (off_t) header.getSize() + (off_t) c.frames * c.channels * (off_t) sizeof (float);
    // Extending with truncate leaves a hole that reads as zeros, so even 4.8 GB needs no writes.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0);

    host::WavReader reader;
    const auto opened = reader.open (file.getFullPathName().toStdString());
    ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
    EXPECT_EQ (reader.numChannels(), c.channels);
    EXPECT_EQ (reader.sampleRate(), 44100.0);
    EXPECT_EQ (reader.length(), c.frames);
    EXPECT_EQ (reader.claimedLength(), c.frames);

    // The block starts at 1.0, so a reader that leaves samples unwritten fails. With no frames at
    // all, the reader must still clear it.
    juce::AudioBuffer<float> block (c.channels, 16);
    for (int ch = 0; ch < c.channels; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 16);
    ASSERT_TRUE (reader.read (block, 16).wasOk());
    EXPECT_EQ (block.getMagnitude (0, 16), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Tool, WavHeader, testing::ValuesIn (headerCases),
                          [] (const testing::TestParamInfo<HeaderCase>& testCase) { return std::string (testCase.param.name); });
