/*
 * Checks that a plug-in's state survives saving and restoring, using the one instance that
 * SharedPlugin loads and resets before each test. The round-trip test saves a state from the
 * shared instance and restores it into a freshly loaded one. It then expects identical parameter
 * texts and sample-identical audio. The chunk test feeds derived chunks to restorePluginChunk and
 * checks that each one is either applied whole or leaves texts and chunk untouched. The
 * hostile-state test restores each block from hostileStates and requires finite texts and audible,
 * finite output. It then saves, restores into a fresh instance and expects the same texts and the
 * same audio.
 */
#include "HostileStates.h"
#include "SharedPlugin.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using tovin::test::allTexts;
using tovin::test::apply;
using tovin::test::latencyTimeoutMs;
using tovin::test::SharedPlugin;
using tovin::test::textOf;

namespace
{
// Each entry is "name=text" as setParameter takes it, and the values cover global, crossover and
// section parameters.
const std::vector<std::string> savedSettings = {
    "Width=150",         "Range low=200 Hz",     "Range high=8 kHz",  "In phase=Off",
    "Output=-6",         "Linear phase quality=High", "Split=On",     "Crossover 3 on=On",
    "Crossover 3=2.5k",  "Section 4 width=30",   "Section 8 on=Off",  "Section 8 in phase=Off",
};

// The chunk's XML with its root element renamed.
juce::MemoryBlock withRootTag (const juce::MemoryBlock& chunk, const juce::String& tag)
{
    // Returns null when the chunk is not the framework's binary XML, and the empty block returned
    // then is what the case restores.
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr)
        return {};
    xml->setTagName (tag);
    juce::MemoryBlock renamed;
    juce::AudioProcessor::copyXmlToBinary (*xml, renamed);
    return renamed;
}

// The fixed seed gives the "random bytes" case the same bytes on every run.
juce::MemoryBlock randomBytes (int size)
{
    juce::MemoryBlock bytes ((size_t) size);
    juce::Random (0x5eed).fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

// accepted says whether restoring the made chunk must apply its Width of 150 and reset Output, or
// change nothing at all.
struct ChunkCase
{
    const char* label;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& saved)> make;
    bool accepted;
};

// Each case is made from a chunk saved with Width at 150 degrees.
const std::vector<ChunkCase> chunkCases = {
    { "the saved chunk", [] (const auto& saved) { return saved; }, true },
    { "root tag in lower case", [] (const auto& saved) { return withRootTag (saved, "wdsp"); }, true },
    { "another root tag", [] (const auto& saved) { return withRootTag (saved, "OTHER"); }, false },
    { "first half of the saved chunk",
      [] (const auto& saved) { return juce::MemoryBlock (saved.getData(), saved.getSize() / 2); }, false },
    { "random bytes", [] (const auto&) { return randomBytes (1000); }, false },
    { "empty", [] (const auto&) { return juce::MemoryBlock(); }, false },
};
} // namespace

class HostState : public SharedPlugin
{
};

TEST_F (HostState, RoundTripsIntoAFreshInstanceThatSoundsTheSame)
{
    apply (*plugin, savedSettings);
    // Waits for the latency report, bounded by latencyTimeoutMs, before the state is saved and
    // audio rendered.
    plugin->settle (latencyTimeoutMs);
    const auto saved = plugin->saveState();
    const auto input = host::makeTestSignal (48000.0, 0.5);
    const auto original = plugin->render (input);

    juce::String error;
    auto fresh = tovin::test::loadTovin (error);
    ASSERT_NE (fresh, nullptr) << error;
    // A fresh instance reads 90°, so the 150° checked below can only come from the restore.
    EXPECT_EQ (textOf (*fresh, "Width"), "90°");

    fresh->restoreState (saved);
    EXPECT_EQ (allTexts (*fresh), allTexts (*plugin));
    EXPECT_EQ (textOf (*fresh, "Width"), "150°");
    EXPECT_EQ (textOf (*fresh, "Crossover 3"), "2.5 kHz");

    // The restored values reach the processor, not only the host's view.
    fresh->prepare (48000.0, 512);
    fresh->settle (latencyTimeoutMs);
    const auto restored = fresh->render (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (restored.getSample (ch, i), original.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST_F (HostState, TakesValidChunksAndIgnoresOthersLeavingParametersAlone)
{
    apply (*plugin, { "Width=150" });
    plugin->settle (latencyTimeoutMs);
    const auto saved = plugin->pluginChunk();
    // More than the 8 header bytes (magic and length, as in stateBlock) means the chunk carries
    // text, so its first half is a real truncation.
    ASSERT_GT (saved.getSize(), 8u);

    for (const auto& c : chunkCases)
    {
        SCOPED_TRACE (c.label);
        plugin->resetParameters();
        // Output is moved to -3 before each restore. An accepted chunk, saved at default Output,
        // must bring it back to 0.0 dB, which proves it replaced the state rather than merged into
        // it.
        apply (*plugin, { "Output=-3" });
        plugin->settle (latencyTimeoutMs);
        const auto textsBefore = allTexts (*plugin);
        const auto chunkBefore = plugin->pluginChunk();

        plugin->restorePluginChunk (c.make (saved));

        if (c.accepted)
        {
            EXPECT_EQ (textOf (*plugin, "Width"), "150°");
            EXPECT_EQ (textOf (*plugin, "Output"), "0.0 dB");
        }
        else
        {
            EXPECT_EQ (allTexts (*plugin), textsBefore);
            // The chunk is compared as well as the texts, so state the texts do not show must stay
            // unchanged too.
            EXPECT_EQ (plugin->pluginChunk(), chunkBefore);
        }
    }
}

class HostHostileState : public SharedPlugin, public testing::WithParamInterface<tovin::test::HostileState>
{
};

TEST_P (HostHostileState, LeavesFiniteTextsThatPlayAndSaveWhatPlays)
{
    const auto& c = GetParam();
    // Width 120 is the starting value HostileState's expected values assume, and Section 1 at 45
    // is a non-default value that refused blocks must keep.
    apply (*plugin, { "Width=120", "Section 1 width=45" });
    plugin->settle (latencyTimeoutMs);
    const auto textsBefore = allTexts (*plugin);

    plugin->restorePluginChunk (c.make());
    const auto texts = allTexts (*plugin);
    if (c.refused)
    {
        EXPECT_EQ (texts, textsBefore);
    }
    // Runs for refused and accepted cases alike: no text may contain any of these spellings.
    for (const auto& text : texts)
        for (const char* broken : { "nan", "inf", "2147483648" })
            EXPECT_EQ (text.find (broken), std::string::npos) << text;

    plugin->settle (latencyTimeoutMs);
    const auto input = host::makeTestSignal (48000.0, 0.5);
    const auto played = plugin->render (input);
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < played.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (played.getSample (ch, i)));
            peak = juce::jmax (peak, std::abs (played.getSample (ch, i)));
        }
    // A peak above 0.05 shows the restored state did not silence the test signal.
    EXPECT_GT (peak, 0.05f) << "the audio plays";

    const auto saved = plugin->saveState();
    // Some blocks run to megabytes (a 1,000,000-byte attribute, for one), so a small saved state
    // shows none of their content was kept.
    EXPECT_LT (saved.getSize(), 16384u) << "nothing but the parameters is carried on";

    juce::String error;
    auto fresh = tovin::test::loadTovin (error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->restoreState (saved);
    EXPECT_EQ (allTexts (*fresh), texts);
    fresh->prepare (48000.0, 512);
    fresh->settle (latencyTimeoutMs);
    const auto replayed = fresh->render (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (replayed.getSample (ch, i), played.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P (HostState, HostHostileState, testing::ValuesIn (tovin::test::hostileStates()),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
