/*
 * Tests the processor's saved state: the block layout, a round trip into a fresh instance,
 * case-blind root matching, rejected blocks, and non-finite values. HostileRestore restores each
 * hostile state on a small-stack thread under a watchdog. It then checks the parameters and plays
 * noise. Finally it saves again and restores into a fresh instance, which must play sample for
 * sample the same.
 */
#include "StateFixture.h"
#include "Watchdog.h"

#include <cmath>
#include <functional>

namespace
{
// A state block with the standard header around any text, well-formed or not.
juce::MemoryBlock rawBlock (const std::string& text)
{
    // The layout is a four-byte magic number and a four-byte length, both little-endian, then the
    // text and a trailing zero byte.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // The inputs here are well-formed XML, so the parsed element is dereferenced directly.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}
} // namespace

TEST (State, RoundTripsEveryParameterIntoAFreshInstance)
{
    ZelTovinAudioProcessor source;
    setAllAwayFromDefaults (source);
    source.listenIndex = 3;
    const auto block = stateOf (source);

    ZelTovinAudioProcessor target;
    target.listenIndex = 1;
    const auto defaults = allValues (target);
    target.setStateInformation (block.getData(), (int) block.getSize());

    const auto expected = allValues (source);
    const auto restored = allValues (target);
    // The 47 parameters are compared one by one, and each must have left its default.
    ASSERT_EQ (restored.size(), 47u);
    for (const auto& [id, value] : expected)
    {
        EXPECT_FLOAT_EQ (restored.at (id), value) << id;
        EXPECT_NE (value, defaults.at (id)) << id << " must leave its default for the test to mean anything";
    }
    EXPECT_EQ (target.listenIndex.load(), 1) << "the listen index is not part of the state";
}

TEST (State, BlockIsTheTreeXmlBehindTheStandardHeader)
{
    ZelTovinAudioProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // The block needs more than the 8 header bytes plus the trailing zero to hold any XML.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field excludes the 8 header bytes and the trailing zero, so a 1000-byte block
    // carries 991.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "WDSP");
    EXPECT_EQ (xml->getNumChildElements(), 47);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAM");
}

TEST (State, RootTagIsMatchedWithoutRegardToCase)
{
    ZelTovinAudioProcessor p;
    const auto block = blockFromXml (R"(<wdsp><PARAM id="width" value="33"/></wdsp>)");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (rawParam (p, "width"), 33.0f);
}

TEST (State, BadBlocksAreIgnoredAndChangeNothing)
{
    ZelTovinAudioProcessor reference;
    setAllAwayFromDefaults (reference);
    const auto good = stateOf (reference);

    // withBytes copies the good block and overwrites single bytes. Bytes 4 to 7 hold the
    // little-endian length, so setting byte 7 to 0x80 with the others zero gives 2^31.
    const auto withBytes = [&good] (std::initializer_list<std::pair<size_t, juce::uint8>> patches) {
        juce::MemoryBlock b (good);
        for (const auto& [at, value] : patches)
            b[at] = (char) value;
        return b;
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "truncated", juce::MemoryBlock (good.getData(), 40) },
        { "wrong magic", withBytes ({ { 0, 0x00 } }) },
        { "length 2^31", withBytes ({ { 4, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0x80 } }) },
        { "length 2^32 - 1", withBytes ({ { 4, 0xff }, { 5, 0xff }, { 6, 0xff }, { 7, 0xff } }) },
        { "length 0", withBytes ({ { 4, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0 } }) },
        { "malformed xml", rawBlock (R"(<WDSP><PARAM id="width" value="10")") },
        { "another root", blockFromXml (R"(<OTHER><PARAM id="width" value="10"/></OTHER>)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZelTovinAudioProcessor p;
        setParam (p, "width", 120.0f);
        const auto before = allValues (p);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        // Each refused block must leave width at 120 and every other value where it was.
        EXPECT_EQ (allValues (p), before);
    }
}

TEST (State, NonFiniteValuesKeepTheCurrentValueAndTheNextStateStaysComplete)
{
    for (const char* bad : { "nan", "inf", "-inf" })
    {
        SCOPED_TRACE (bad);
        ZelTovinAudioProcessor source;
        setParam (source, "output_gain", -3.0f);
        setParam (source, "xover2", 2500.0f);
        auto xml = source.apvts.copyState().createXml();
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "width")
                param->setAttribute ("value", bad);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        ZelTovinAudioProcessor p;
        setParam (p, "width", 45.0f);
        // Only width carries the bad value, so width keeps 45 while the other values in the block
        // are taken.
        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_FLOAT_EQ (rawParam (p, "width"), 45.0f);
        EXPECT_FLOAT_EQ (rawParam (p, "output_gain"), -3.0f);
        EXPECT_NEAR (rawParam (p, "xover2"), 2500.0f, 0.5f);
        for (const auto& [id, value] : allValues (p))
            EXPECT_TRUE (std::isfinite (value)) << id;

        auto saved = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
        ASSERT_NE (saved, nullptr);
        int params = 0;
        for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        {
            ++params;
            EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << param->getStringAttribute ("id");
        }
        // The next save still holds all 47 PARAM elements, with width written as a finite number.
        EXPECT_EQ (params, 47);
    }
}

namespace
{
// Runs a call on a thread with a small stack, as some hosts restore state.
void onSmallStack (std::function<void()> call)
{
    struct Runner : juce::Thread
    {
        // The thread is given a 256 KiB stack.
        explicit Runner (std::function<void()> c) : juce::Thread ("small stack", 256 * 1024), call (std::move (c)) {}
        void run() override { call(); }
        std::function<void()> call;
    } runner (std::move (call));

    ASSERT_TRUE (runner.startThread());
    // A timeout of -1 waits until the call returns, however long it takes; the caller's watchdog
    // bounds the wait.
    ASSERT_TRUE (runner.waitForThreadToExit (-1));
}

// The output of a fresh preparation for a second of noise.
juce::AudioBuffer<float> playNoise (ZelTovinAudioProcessor& p)
{
    // Preparing again resets the processing, and the noise uses seed 7, so two instances with
    // equal parameters give equal output.
    p.prepareToPlay (48000.0, 512);
    auto buffer = noiseBuffer (2, 48000, 7);
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        // Blocks are views of 512 samples into the one-second buffer; the last holds 48000 - 93 *
        // 512 = 384 samples.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (512, buffer.getNumSamples() - start));
        processOnce (p, block);
    }
    return buffer;
}

class HostileRestore : public testing::TestWithParam<tovin::test::HostileState>
{
};
} // namespace

TEST_P (HostileRestore, LeavesFiniteParametersThatPlayAndSaveWhatPlays)
{
    const auto& c = GetParam();
    const auto block = c.make();

    ZelTovinAudioProcessor p;
    setParam (p, "width", 120.0f);
    setParam (p, "s1_width", 45.0f);
    const auto before = allValues (p);

    {
        tovin::test::Watchdog watchdog;
        const auto watched = watchdog.watch (c.name);
        // The restore runs inside the watchdog's scope, which ends at the closing brace.
        onSmallStack ([&] { p.setStateInformation (block.getData(), (int) block.getSize()); });
    }

    const auto after = allValues (p);
    if (c.refused)
    {
        // A refused state must leave every value exactly as before.
        EXPECT_EQ (after, before);
    }
    for (const auto& [id, value] : after)
        EXPECT_TRUE (std::isfinite (value)) << id;
    // Cases that name an id also name the value that parameter must end with.
    if (c.id != nullptr)
    {
        EXPECT_FLOAT_EQ (after.at (c.id), c.expected) << c.id;
    }

    const auto played = playNoise (p);
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < played.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (played.getSample (ch, i)));
            peak = juce::jmax (peak, std::abs (played.getSample (ch, i)));
        }
    EXPECT_GT (peak, 0.1f) << "the audio plays";

    // The next saved state is complete, small, and plays exactly the same.
    const auto saved = stateOf (p);
    EXPECT_LT (saved.getSize(), 8192u);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), params::numParameters);

    ZelTovinAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (allValues (fresh), after);
    const auto replayed = playNoise (fresh);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < played.getNumSamples(); ++i)
            ASSERT_EQ (replayed.getSample (ch, i), played.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// Each test is named after its hostile case.
INSTANTIATE_TEST_SUITE_P (State, HostileRestore, testing::ValuesIn (tovin::test::hostileStates()),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
