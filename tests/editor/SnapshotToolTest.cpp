// The snapshot tool writes the whole window, with the played signal on the
// meter, for a person to look at: single band, and split with a section
// selected and listened to. The images go to a temporary folder.
#include "EditorTestSupport.h"

namespace
{
juce::Image runSnapshotTool (const juce::File& folder, const juce::String& mode)
{
    const auto png = folder.getChildFile (mode + ".png");
    juce::StringArray command { TOVIN_SNAPSHOT_TOOL, png.getFullPathName() };
    if (mode == "split")
        command.add (mode);

    juce::ChildProcess tool;
    if (! tool.start (command) || ! tool.waitForProcessToFinish (120000) || tool.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (png);
}

// A pixel of the window at a point of the logical grid.
juce::Colour at (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x * ZelTovinAudioProcessorEditor::scale), juce::roundToInt (y * ZelTovinAudioProcessorEditor::scale));
}

bool isAccent (juce::Colour c)
{
    return c.getBlue() > 150 && c.getRed() < 120;
}
} // namespace

TEST (SnapshotTool, WritesWholeWindowInBothModes)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    const auto single = runSnapshotTool (folder.getFile(), "single");
    ASSERT_TRUE (single.isValid());
    EXPECT_EQ (single.getBounds(), juce::Rectangle<int> (0, 0, 888, 576));
    // The played signal is widened: the meter's bar stops well short of +1.
    EXPECT_LT (at (single, 713.0f, 444.0f).getRed(), 100);

    const auto split = runSnapshotTool (folder.getFile(), "split");
    ASSERT_TRUE (split.isValid());
    EXPECT_EQ (split.getBounds(), juce::Rectangle<int> (0, 0, 888, 576));
    // Card 3 of four (162 wide, at x 352 in the strip at 6, 346): its accent
    // bar marks the selection, its Listen button is lit.
    EXPECT_TRUE (isAccent (at (split, 6.0f + 352.0f + 81.0f, 346.0f + 5.0f)));
    EXPECT_TRUE (isAccent (at (split, 6.0f + 352.0f + 162.0f - 11.0f + 7.0f, 346.0f + 43.0f)));
    // Card 2 is neither selected nor listened to.
    EXPECT_FALSE (isAccent (at (split, 6.0f + 182.0f + 81.0f, 346.0f + 5.0f)));
    EXPECT_FALSE (isAccent (at (split, 6.0f + 182.0f + 162.0f - 11.0f + 7.0f, 346.0f + 43.0f)));

    folder.getFile().deleteRecursively();
}
