// The preset bar: the list, factory presets, user preset files, the save
// dialog and the settings menu. Every test has a fresh, empty HOME.
#include "EditorTestSupport.h"

#include "HostileStates.h"
#include "Watchdog.h"
#include "editor/Presets.h"
#include "engine/StateGuard.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>

using editortest::GestureLog;
using editortest::hostSets;
using editortest::plainValue;
using Editor = ZelTovinAudioProcessorEditor;

namespace
{
// The box shows its "Preset…" text: nothing selected, no item text.
bool showsNothingSelected (const juce::ComboBox& box)
{
    // The text checks catch a box that shows some text while no item id is selected, which an id
    // check alone would miss.
    return box.getSelectedId() == 0 && box.getText().isEmpty() && box.getTextWhenNothingSelected() == juce::String::fromUTF8 ("Preset\xe2\x80\xa6");
}

// A key typed into a window, as its peer delivers it.
void press (juce::Component& window, int keyCode)
{
    // The handler runs at once, but anything the dialog posts in response waits for settle().
    window.keyPressed (juce::KeyPress (keyCode));
}

// HOME first, so the editor lists that HOME's presets when it opens.
struct PresetBench
{
    // Declared first so HOME is replaced before the processor and editor are built, and restored
    // only after both are destroyed.
    editortest::FreshHome home;
    ZelTovinAudioProcessor processor;
    std::unique_ptr<Editor> editor;

    void open()
    {
        // Destroying the old editor first means the processor never has two editors at once, and
        // the new one lists the folder as it is now.
        editor.reset();
        editor = std::make_unique<Editor> (processor);
    }

    // The dialog's prompt, or why the typed name was refused.
    juce::String dialogMessage() const { return editor->saveDialog->getDescription().fromFirstOccurrenceOf ("Save preset. ", false, false); }

    static juce::File folder() { return presets::folder(); }

    static juce::File write (const juce::String& fileName, const std::string& bytes)
    {
        // The folder is created on demand, because a fresh HOME starts without it.
        folder().createDirectory();
        const auto file = folder().getChildFile (fileName);
        // replaceWithData() deletes the file when given no bytes.
        file.deleteFile();
        // Empty bytes still leave an existing, empty file at the path.
        file.create();
        if (! bytes.empty())
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // A preset file as the editor writes it, from a processor with width w.
    static juce::File writeState (const juce::String& name, float w)
    {
        // A fresh processor gives every parameter its default except width, so a loaded file is
        // recognisable by its width alone.
        ZelTovinAudioProcessor source;
        hostSets (source, "width", w);
        return write (name + ".xml", source.apvts.copyState().createXml()->toString().toStdString());
    }

    std::vector<std::pair<int, juce::String>> items() const
    {
        std::vector<std::pair<int, juce::String>> result;
        // Item ids and texts are taken in box order, factory section first.
        for (int i = 0; i < editor->presetBox.getNumItems(); ++i)
            result.emplace_back (editor->presetBox.getItemId (i), editor->presetBox.getItemText (i));
        return result;
    }

    std::vector<juce::String> headings() const
    {
        std::vector<juce::String> result;
        // Only section headers are collected, so plain items are left out.
        for (juce::PopupMenu::MenuItemIterator it (*editor->presetBox.getRootMenu()); it.next();)
            if (it.getItem().isSectionHeader)
                result.push_back (it.getItem().text);
        return result;
    }

    int idOf (const juce::String& text) const
    {
        for (const auto& [id, itemText] : items())
            if (itemText == text)
                return id;
        // 0 is also the box's no-selection id, so choose() with an unlisted text clears the
        // selection.
        return 0;
    }

    // A synchronous notification makes the load finish before choose() returns.
    void choose (const juce::String& text) { editor->presetBox.setSelectedId (idOf (text), juce::sendNotificationSync); }

    // A refused file stays selected, its item saying that it loaded nothing.
    bool showsRefused (const juce::String& name) const
    {
        // itemText with false gives the text shown for a file that loaded nothing. The check holds
        // only when that text differs from the plain name, is listed, and is both the selected
        // item and the box's text.
        const auto marked = presets::itemText (folder().getChildFile (name + ".xml"), false);
        return marked != name && idOf (marked) != 0 && editor->presetBox.getSelectedId() == idOf (marked)
               && editor->presetBox.getText() == marked;
    }

    std::map<juce::String, float> values() const
    {
        std::map<juce::String, float> result;
        // Plain parameter values keyed by parameter ID, read straight from the state.
        for (auto* param : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                result[ranged->getParameterID()] = processor.apvts.getRawParameterValue (ranged->getParameterID())->load();
        return result;
    }

    // The save dialog driven as a user would: type, then press a key.
    juce::AlertWindow& openSaveDialog()
    {
        // An EXPECT rather than an ASSERT, so the test continues and fails later with a clearer
        // cause.
        EXPECT_TRUE (editortest::desktopWindowsPrepared) << "no X display";
        editor->showSaveDialog();
        return *editor->saveDialog;
    }

    void typeAndPress (const juce::String& name, int keyCode)
    {
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText (name);
        press (dialog, keyCode);
        settle();
    }

    // Clicks and the dialog's result are both posted: deliver them all.
    static void settle()
    {
        // Three rounds deliver a message that is posted while another is being handled.
        for (int i = 0; i < 3; ++i)
            editortest::pumpMessages();
    }

    // The pointer refers into `menu`, so `menu` must outlive its use. It is nullptr when no item
    // has the text.
    const juce::PopupMenu::Item* settingsItem (const juce::PopupMenu& menu, const juce::String& text) const
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }
};

// What saving under a name could touch, each path with its size and
// modification time: everything under the presets folder, and the file the
// name points at wherever it is (-1 while it does not exist). The rest of
// HOME is not looked at: the desktop's settings service may write there.
std::map<juce::String, std::pair<juce::int64, juce::int64>> reachableBy (const juce::String& name)
{
    std::map<juce::String, std::pair<juce::int64, juce::int64>> tree;
    // The walk is recursive, so files in nested folders are recorded as well.
    for (const auto& entry : juce::RangedDirectoryIterator (PresetBench::folder(), true, "*", juce::File::findFilesAndDirectories))
        tree[entry.getFile().getFullPathName()] = { entry.getFileSize(), entry.getModificationTime().toMilliseconds() };

    // For names such as "../evil" or an absolute path the target lies outside the folder, so it is
    // recorded separately.
    const auto target = PresetBench::folder().getChildFile (name + ".xml");
    tree[target.getFullPathName()] = target.exists() ? std::pair { target.getSize(), target.getLastModificationTime().toMilliseconds() }
                                                     : std::pair<juce::int64, juce::int64> { -1, -1 };
    return tree;
}
} // namespace

//==============================================================================
// Run in a second process by the test below.
TEST (FreshHome, DISABLED_SaysWhichFolderItTook)
{
    editortest::FreshHome home;
    // The marker line lets the parent pick this path out of the child's whole output.
    std::printf ("fresh home: %s\n", home.folder.getFullPathName().toRawUTF8());
}

// Test processes run side by side: a HOME that one of them removes must
// never be another's, even when their names are chosen at the same moment.
TEST (FreshHome, IsNeverTheFolderAnotherProcessTakes)
{
    juce::String own;
    {
        editortest::FreshHome home;
        // This HOME is released before the child starts, so the child must not take the name of a
        // folder that was just removed.
        own = home.folder.getFullPathName();
    }

    juce::ChildProcess other;
    tovin::test::Watchdog watchdog;
    const auto watched = watchdog.watch ("a second test process");
    // Runs this same executable, limited to the disabled test above, which prints the HOME it
    // took.
    ASSERT_TRUE (other.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--gtest_filter=FreshHome.DISABLED_SaysWhichFolderItTook",
                                                  "--gtest_also_run_disabled_tests" }));
    // Returns the child's whole output, blocking until the child's output ends, so the marker line
    // is complete.
    const auto output = other.readAllProcessOutput();
    const auto its = output.fromFirstOccurrenceOf ("fresh home: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    // Stops here, printing the child's output, when the child printed no marker.
    ASSERT_TRUE (its.isNotEmpty()) << output;
    EXPECT_NE (its, own);
}

TEST (PresetList, WithoutAFolderHoldsTheFactoryPresetsOnlyAndOpeningCreatesNoFolder)
{
    PresetBench b;
    b.open();

    const std::vector<std::pair<int, juce::String>> expected {
        { 1000, "Default" },      { 1001, "Subtle" },           { 1002, "Wide (phase)" },
        { 1003, "Mono bass" },    { 1004, "Vocal" },            { 1005, "Maximum in phase" },
        { 1006, "Split: tight low, wide top" },
    };
    // Factory ids start at 1000 and keep this order.
    EXPECT_EQ (b.items(), expected);
    EXPECT_EQ (b.headings(), std::vector<juce::String> { "Factory" });
    EXPECT_TRUE (showsNothingSelected (b.editor->presetBox));
    // Opening the editor lists presets without creating the folder.
    EXPECT_FALSE (PresetBench::folder().exists());
    EXPECT_FALSE (PresetBench::folder().getParentDirectory().getParentDirectory().getParentDirectory().exists()); // "Application Support"
}

TEST (PresetList, UserFilesFollowInUpperCaseOrderWithIdsFromOne)
{
    PresetBench b;
    for (const auto* name : { "b", "My", "C", "My mix", "a_b", "A", "ab" })
        PresetBench::writeState (name, 90.0f);
    PresetBench::write ("notes.txt", "not a preset");
    PresetBench::folder().getChildFile ("folder.xml").createDirectory();
    b.open();

    const auto all = b.items();
    // The first seven items are the factory presets.
    const std::vector<std::pair<int, juce::String>> users (all.begin() + 7, all.end());
    // The order compares the upper-cased file names. "AB" comes before "A_B" because B sorts
    // before underscore, and "MY MIX.XML" comes before "MY.XML" because a space sorts before a
    // dot.
    const std::vector<std::pair<int, juce::String>> expected {
        { 1, "A" }, { 2, "ab" }, { 3, "a_b" }, { 4, "b" }, { 5, "C" }, { 6, "My mix" }, { 7, "My" },
    };
    EXPECT_EQ (users, expected);
    EXPECT_EQ (b.headings(), (std::vector<juce::String> { "Factory", "User" }));
}

TEST (PresetList, AFileNamedOnlyXmlTakesAnIdWithoutAnItem)
{
    PresetBench b;
    PresetBench::writeState ("", 90.0f);
    PresetBench::writeState ("a", 90.0f);
    b.open();

    // The file named only ".xml" takes id 1 but adds no item, so the list holds 7 factory items
    // plus "a", which gets id 2.
    EXPECT_EQ (b.items().size(), 8u);
    EXPECT_EQ (b.idOf ("a"), 2);
}

TEST (PresetList, ListsAtMost999UserFilesSoNoneTakesAFactoryId)
{
    PresetBench b;
    // 1001 empty files are written, "0000" to "1000"; empty files are still listed, since listing
    // does not load them.
    for (int i = 0; i < 1001; ++i)
        PresetBench::write (juce::String (i).paddedLeft ('0', 4) + ".xml", {});
    b.open();

    // Only "0000" to "0998" are listed, with ids 1 to 999, so id 1000 stays the factory "Default"
    // at index 0.
    EXPECT_EQ (b.items().size(), 7u + 999u);
    EXPECT_EQ (b.idOf ("0998"), 999);
    EXPECT_EQ (b.idOf ("0999"), 0);
    EXPECT_EQ (b.editor->presetBox.indexOfItemId (1000), 0);
    EXPECT_EQ (b.editor->presetBox.getItemText (0), "Default");
}

//==============================================================================
TEST (FactoryPreset, MonoBassResetsTheRestButKeepsLinearPhaseQualityAndBypass)
{
    PresetBench b;
    b.open();
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "split", 1 }, { "xover1", 3000 }, { "xover2_on", 1 }, { "xover5_on", 1 }, { "xover5", 900 }, { "s3_width", 20 },
             { "s2_mono", 0 }, { "output_gain", -6 }, { "width", 170 }, { "mono_compatible", 0 }, { "linear_phase", 1 },
             { "linear_quality", 1 }, { "bypass", 1 } })
        hostSets (b.processor, id, value);
    // Non-default listen and section values show whether loading the preset resets them.
    b.processor.listenIndex = 2;
    b.editor->selectedSection = 3;

    b.choose ("Mono bass");

    // Starting from values() supplies every parameter ID; each is then overwritten with its
    // default, and the preset's own value and the three kept parameters are written on top.
    auto expected = b.values();
    for (auto* param : b.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            expected[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    expected["range_lo"] = 150.0f;
    expected["linear_phase"] = 1.0f;
    expected["linear_quality"] = 1.0f;
    expected["bypass"] = 1.0f;

    const auto got = b.values();
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (got.at (id), value, 1e-3f) << id;
    // Loading the preset resets listen to -1 and the selected section to 0.
    EXPECT_EQ (b.processor.listenIndex.load(), -1);
    EXPECT_EQ (b.editor->selectedSection, 0);
    EXPECT_EQ (b.editor->presetBox.getText(), "Mono bass");
}

TEST (FactoryPreset, SplitPresetSetsItsTwoSections)
{
    PresetBench b;
    b.open();
    b.choose ("Split: tight low, wide top");

    const std::pair<const char*, float> expected[] = {
        { "split", 1 },    { "xover1", 250 }, { "xover1_on", 1 }, { "xover2_on", 0 }, { "s1_on", 0 },
        { "s1_width", 90 }, { "s1_mono", 1 }, { "s2_on", 1 },     { "s2_width", 130 }, { "s2_mono", 0 },
    };
    // Only the ten values the split preset writes are checked.
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plainValue (b.processor, id), value, 1e-3f) << id;
}

struct GestureCase
{
    const char* label;
    const char* preset;
    std::vector<juce::String> gestures; // from the defaults, in order
};

// gtest names each case by its label.
void PrintTo (const GestureCase& c, std::ostream* os) { *os << c.label; }

class FactoryPresetGestures : public testing::TestWithParam<GestureCase>
{
};

TEST_P (FactoryPresetGestures, FromTheDefaultsOneGesturePerChangedParameterSplitLast)
{
    const auto& c = GetParam();
    PresetBench b;
    b.open();
    // The log is attached after the editor opens, so it records only the gestures the preset load
    // makes.
    GestureLog log (b.processor);

    b.choose (c.preset);

    // Exact equality checks the order, so "split" must come last; each gesture must also end
    // exactly once.
    EXPECT_EQ (log.begun, c.gestures);
    for (const auto& id : c.gestures)
        EXPECT_EQ (log[id].ends, 1) << id;
}

INSTANTIATE_TEST_SUITE_P (
    Presets, FactoryPresetGestures,
    testing::Values (GestureCase { "Default", "Default", {} }, GestureCase { "Subtle", "Subtle", { "width" } },
                     GestureCase { "Split", "Split: tight low, wide top", { "xover1", "s1_on", "s2_width", "s2_mono", "split" } }),
    editortest::ByLabel());

//==============================================================================
TEST (PresetStepping, NextAndPreviousWrapAcrossFactoryAndUserPresets)
{
    PresetBench b;
    PresetBench::writeState ("a", 33.0f);
    PresetBench::writeState ("b", 44.0f);
    b.open();

    struct Step
    {
        bool next;
        const char* shows;
    };
    // The list is 7 factory presets then "a" and "b". From nothing selected, next gives the first
    // item; previous from there wraps to "b", then "a", then the last factory item. Next then
    // returns to "a" and "b" and wraps to "Default".
    const Step steps[] = {
        { true, "Default" }, { false, "b" }, { false, "a" }, { false, "Split: tight low, wide top" },
        { true, "a" },       { true, "b" },  { true, "Default" },
    };
    for (const auto& step : steps)
    {
        (step.next ? b.editor->nextPresetButton : b.editor->prevPresetButton).onClick();
        EXPECT_EQ (b.editor->presetBox.getText(), step.shows);
    }
    // The last user preset was loaded on the way.
    EXPECT_EQ (plainValue (b.processor, "width"), 90.0f);

    // Clearing the selection without a notification loads nothing. Previous from nothing selected
    // goes to the last item, "b", and loads its width of 44.
    b.editor->presetBox.setSelectedId (0, juce::dontSendNotification);
    b.editor->selectPreviousPreset();
    EXPECT_EQ (b.editor->presetBox.getText(), "b");
    EXPECT_EQ (plainValue (b.processor, "width"), 44.0f);
}

// Files the reader refuses (junk, a file over the size bound, a FIFO) keep
// their places between good ones: the chevrons reach every item and wrap, a
// refused item says it loaded nothing, and the parameters stay as they were.
TEST (PresetStepping, EveryPresetIsReachedPastRefusedFilesInBothDirections)
{
    PresetBench b;
    PresetBench::writeState ("a", 11.0f);
    PresetBench::write ("b junk.xml", "not a preset");
    PresetBench::writeState ("c", 22.0f);
    // The size bound is exceeded by trailing spaces after valid XML, so only the length causes the
    // refusal.
    const auto valid = PresetBench::writeState ("d too long", 99.0f).loadFileAsString().toStdString();
    PresetBench::write ("d too long.xml", valid + std::string (stateguard::maxTextBytes, ' '));
    // A FIFO placed between the good files.
    ASSERT_EQ (::mkfifo (PresetBench::folder().getChildFile ("e fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);
    PresetBench::writeState ("f", 33.0f);

    // Each item's text and the width it loads; none for a refused file.
    std::vector<std::pair<juce::String, std::optional<float>>> cycle;
    for (const auto& preset : factoryPresets)
        cycle.emplace_back (preset.name, preset.width);
    for (const auto& user : std::initializer_list<std::pair<juce::String, std::optional<float>>> {
             { "a", 11.0f }, { "b junk", std::nullopt }, { "c", 22.0f }, { "d too long", std::nullopt }, { "e fifo", std::nullopt }, { "f", 33.0f } })
        cycle.push_back (user);
    // 7 factory presets plus 6 user files, so n is 13.
    const int n = static_cast<int> (cycle.size());

    for (const bool next : { true, false })
    {
        // Each direction starts from a new editor with nothing selected, and a width of 5 that a
        // refused file must leave as it is.
        b.open();
        hostSets (b.processor, "width", 5.0f);
        // Every item once from nothing selected, then the wrap to the first again.
        for (int step = 0; step <= n; ++step)
        {
            // Next visits 0, 1, … 12, and step n wraps to 0. Previous visits 12, 11, … 0, and step
            // n wraps to 12 again.
            const int index = next ? step % n : n - 1 - step % n;
            const auto& [name, width] = cycle[static_cast<size_t> (index)];
            const auto widthBefore = plainValue (b.processor, "width");
            (next ? b.editor->nextPresetButton : b.editor->prevPresetButton).onClick();

            EXPECT_EQ (b.editor->presetBox.getSelectedItemIndex(), index) << (next ? "next, " : "previous, ") << name;
            // has_value chooses between the plain text and the text shown for a refused file.
            EXPECT_EQ (b.editor->presetBox.getText(), presets::itemText (PresetBench::folder().getChildFile (name + ".xml"), width.has_value()));
            EXPECT_EQ (plainValue (b.processor, "width"), width.value_or (widthBefore)) << name;
        }
    }
}

//==============================================================================
TEST (SavePreset, WritesTheTrimmedNameWithEveryParameterAndSelectsItWithoutLoading)
{
    PresetBench b;
    b.open();
    hostSets (b.processor, "width", 120.0f);
    hostSets (b.processor, "bypass", 1.0f);
    b.choose ("Subtle");
    // Width is changed again after the preset load, so the file must hold the current state, not
    // the preset's.
    hostSets (b.processor, "width", 120.0f);

    auto& dialog = b.openSaveDialog();
    // The dialog is drawn with the editor's glass look-and-feel.
    EXPECT_EQ (&dialog.getLookAndFeel(), &b.editor->glassLookAndFeel);
    EXPECT_EQ (dialog.getName(), "Save preset");
    EXPECT_EQ (dialog.getTextEditorContents ("name"), ""); // a factory preset is selected
    ASSERT_NE (dialog.getButton ("Save"), nullptr);
    ASSERT_NE (dialog.getButton ("Cancel"), nullptr);

    // Saving must begin no gesture and change no parameter.
    GestureLog log (b.processor);
    dialog.getTextEditor ("name")->setText ("   My mix  ");
    press (dialog, juce::KeyPress::returnKey);
    PresetBench::settle();

    EXPECT_TRUE (b.editor->saveDialog == nullptr);
    const auto file = PresetBench::folder().getChildFile ("My mix.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "WDSP");
    // One element per parameter; there are 47, as counted in PresetState.
    EXPECT_EQ (xml->getNumChildElements(), 47);
    EXPECT_EQ (b.editor->presetBox.getText(), "My mix");
    EXPECT_EQ (b.editor->presetBox.getSelectedId(), b.idOf ("My mix"));
    EXPECT_EQ (log.totalBegins(), 0);
    EXPECT_EQ (log["width"].changes, 0);

    // The same name again: the dialog offers it and the file is replaced.
    hostSets (b.processor, "width", 60.0f);
    // With a user preset selected, the dialog offers its name.
    EXPECT_EQ (b.openSaveDialog().getTextEditorContents ("name"), "My mix");
    press (*b.editor->saveDialog, juce::KeyPress::returnKey);
    PresetBench::settle();

    // Saving under the same name replaces the file rather than adding a second one.
    EXPECT_EQ (PresetBench::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    ZelTovinAudioProcessor reloaded;
    // A fresh processor reads the file back to check the stored values.
    reloaded.apvts.replaceState (juce::ValueTree::fromXml (*juce::parseXML (file)));
    EXPECT_EQ (plainValue (reloaded, "width"), 60.0f);
    EXPECT_EQ (plainValue (reloaded, "bypass"), 1.0f);
}

TEST (SavePreset, CancelEscapeAndABlankNameWriteNothing)
{
    PresetBench b;
    b.open();

    b.typeAndPress ("Kept out", juce::KeyPress::escapeKey);
    EXPECT_TRUE (b.editor->saveDialog == nullptr);

    b.openSaveDialog().getTextEditor ("name")->setText ("Kept out");
    // Cancel is clicked as a user would; its result is posted, hence settle().
    b.editor->saveDialog->getButton ("Cancel")->triggerClick();
    PresetBench::settle();
    EXPECT_TRUE (b.editor->saveDialog == nullptr);

    // A blank name is refused: the dialog stays and says so.
    b.typeAndPress ("   ", juce::KeyPress::returnKey);
    // A blank name keeps the dialog open, with the typed text left as it was.
    ASSERT_TRUE (b.editor->saveDialog != nullptr);
    EXPECT_EQ (b.editor->saveDialog->getTextEditorContents ("name"), "   ");
    press (*b.editor->saveDialog, juce::KeyPress::escapeKey);
    PresetBench::settle();

    EXPECT_TRUE (b.editor->saveDialog == nullptr);
    // No refused or cancelled save creates the folder.
    EXPECT_FALSE (PresetBench::folder().exists());
    EXPECT_TRUE (showsNothingSelected (b.editor->presetBox));
}

TEST (SavePreset, TheLongestNameAFileSystemTakesIsSaved)
{
    PresetBench b;
    b.open();
    // 251 characters plus ".xml" make a 255-byte file name; one character more is refused (the
    // TooLong252Bytes case).
    const auto name = juce::String::repeatedString ("n", 251);

    b.typeAndPress (name, juce::KeyPress::returnKey);

    EXPECT_TRUE (PresetBench::folder().getChildFile (name + ".xml").existsAsFile());
    EXPECT_EQ (b.editor->presetBox.getText(), name);
    EXPECT_EQ (PresetBench::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (SavePreset, AFailedWriteIsNotShownAsSaved)
{
    PresetBench b;
    // A folder where the file would go makes the write fail.
    PresetBench::folder().getChildFile ("Busy.xml").getChildFile ("inside").create();
    b.open();
    // A selected factory preset is what must still show after the failed save.
    b.choose ("Subtle");

    b.typeAndPress ("Busy", juce::KeyPress::returnKey);

    EXPECT_TRUE (PresetBench::folder().getChildFile ("Busy.xml").isDirectory());
    EXPECT_EQ (b.idOf ("Busy"), 0);
    EXPECT_EQ (b.editor->presetBox.getText(), "Subtle");
    // The only entry in the folder is the Busy.xml directory; no file is written.
    EXPECT_EQ (PresetBench::folder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (b.editor->presetBox.getSelectedId() >= presets::firstFactoryId);
}

struct UnsafeName
{
    const char* label;
    juce::String name; // "$HOME" stands for the test's HOME
};

void PrintTo (const UnsafeName& c, std::ostream* os) { *os << c.label; }

class UnsafePresetName : public testing::TestWithParam<UnsafeName>
{
};

TEST_P (UnsafePresetName, IsRefusedInOneLineAndChangesNoFile)
{
    PresetBench b;
    PresetBench::writeState ("keep", 90.0f);
    // A known file directly in HOME is the target of the AbsolutePath case, so an overwrite would
    // change its size or time.
    b.home.folder.getChildFile ("evil.xml").replaceWithText ("untouched");
    b.open();
    const auto name = GetParam().name.replace ("$HOME", b.home.folder.getFullPathName());
    // A snapshot taken before saving, compared after the dialog is dismissed.
    const auto before = reachableBy (name);

    b.typeAndPress (name, juce::KeyPress::returnKey);

    ASSERT_TRUE (b.editor->saveDialog != nullptr) << "a refused name keeps the dialog open";
    const auto message = b.dialogMessage();
    EXPECT_TRUE (message.isNotEmpty());
    // The prompt is replaced by the reason, so the message must differ from it.
    EXPECT_NE (message, "Name of the preset");
    EXPECT_FALSE (message.containsAnyOf ("\r\n"));
    press (*b.editor->saveDialog, juce::KeyPress::escapeKey);
    PresetBench::settle();

    // Nothing reachable by the name was created, removed or rewritten.
    EXPECT_EQ (reachableBy (name), before);
    EXPECT_TRUE (showsNothingSelected (b.editor->presetBox));
}

INSTANTIATE_TEST_SUITE_P (
    Names, UnsafePresetName,
    testing::Values (UnsafeName { "ParentPath", "../evil" }, UnsafeName { "AbsolutePath", "$HOME/evil" },
                     UnsafeName { "HomePath", "~/evil" }, UnsafeName { "LeadingTilde", "~evil" }, UnsafeName { "Slash", "a/b" },
                     UnsafeName { "Backslash", "a\\b" }, UnsafeName { "DeviceName", "CON" }, UnsafeName { "DeviceLowerCase", "lpt9" },
                     UnsafeName { "DeviceWithExtension", "nul.txt" }, UnsafeName { "Colon", "x:y" }, UnsafeName { "Wildcard", "a*" },
                     UnsafeName { "Quote", "say \"hi\"" }, UnsafeName { "ControlCharacter", juce::String ("tab\there") },
                     UnsafeName { "LeadingDot", ".hidden" }, UnsafeName { "TrailingDot", "name." },
                     UnsafeName { "TooLong252Bytes", juce::String::repeatedString ("n", 252) },
                     UnsafeName { "TooLong300", juce::String::repeatedString ("x", 300) },
                     UnsafeName { "ConsoleInput", "CONIN$" }, UnsafeName { "ConsoleOutputLowerCase", "conout$.txt" },
                     UnsafeName { "ComSuperscriptOne", juce::String::fromUTF8 ("COM\xc2\xb9") },
                     UnsafeName { "LptSuperscriptTwo", juce::String::fromUTF8 ("LPT\xc2\xb2") },
                     UnsafeName { "ComSuperscriptThree", juce::String::fromUTF8 ("com\xc2\xb3.x") }, UnsafeName { "ComZero", "COM0" },
                     UnsafeName { "LptZero", "lpt0" }, UnsafeName { "OnlyAZeroWidthSpace", juce::String::fromUTF8 ("\xe2\x80\x8b") },
                     UnsafeName { "OnlyAByteOrderMark", juce::String::fromUTF8 ("\xef\xbb\xbf") },
                     UnsafeName { "OnlyInvisibles", juce::String::fromUTF8 ("\xe2\x81\xa0\xc2\xa0\xe2\x80\x8d\xe3\x80\x80") },
                     UnsafeName { "RightToLeftOverride", juce::String::fromUTF8 ("invoice\xe2\x80\xae" "fdp.exe") },
                     UnsafeName { "RightToLeftIsolate", juce::String::fromUTF8 ("a\xe2\x81\xa7" "b") },
                     UnsafeName { "RightToLeftMark", juce::String::fromUTF8 ("mix\xe2\x80\x8f") },
                     UnsafeName { "LineSeparator", juce::String::fromUTF8 ("two\xe2\x80\xa8lines") },
                     UnsafeName { "OnlyAnnotationAnchors", juce::String::fromUTF8 (u8"\ufff9\ufffa\ufffb") }),
    editortest::ByLabel());

// Names close to the refused ones stay usable.
TEST (PresetName, NamesNearTheReservedOnesAreAccepted)
{
    for (const auto* name : { "COM10", "LPT", "Comet", "CONIN", "CONOUT$2", "NULL", "a\xe2\x80\x8b" "b", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
                              "COM\xc2\xb9" "2", "Mix \xc2\xb9" })
        EXPECT_EQ (presets::nameProblem (juce::String::fromUTF8 (name)), juce::String()) << name;
}

// Untrimmed names, and names that show nothing, whoever asks.
TEST (PresetName, NamesThatShowNothingOrHaveBlankEndsAreRefused)
{
    for (const auto* name : { u8"\ufff9", u8"\U00013430\U00013436\U0001343f", u8"\ufe0f", u8" a", u8"a ", u8"a\u00a0", u8"\u3000a", u8"a\u200b",
                              u8"\u2003a", u8"a\u3164", u8"\ufe0fa", u8"a\u00a0\ufe0f", u8"a\t" })
        EXPECT_NE (presets::nameProblem (juce::String::fromUTF8 (name)), juce::String()) << name;
}

struct TrimCase
{
    const char* label;
    const char* typed; // UTF-8
    const char* saved; // UTF-8
};

void PrintTo (const TrimCase& c, std::ostream* os) { *os << c.label; }

class TrimmedPresetName : public testing::TestWithParam<TrimCase>
{
};

// Blank ends of any kind are trimmed as spaces are, so two names that look
// the same name the same file; what shows, and what finishes it, is kept.
TEST_P (TrimmedPresetName, IsSavedUnderTheNameThatShows)
{
    const auto typed = juce::String::fromUTF8 (GetParam().typed);
    const auto saved = juce::String::fromUTF8 (GetParam().saved);
    PresetBench b;
    b.open();

    b.typeAndPress (typed, juce::KeyPress::returnKey);

    EXPECT_TRUE (b.editor->saveDialog == nullptr);
    // The trimmed name is what the test expects, and the save writes exactly that file, selects it
    // and closes the dialog.
    EXPECT_EQ (presets::trimName (typed), saved);
    EXPECT_TRUE (PresetBench::folder().getChildFile (saved + ".xml").existsAsFile());
    EXPECT_EQ (PresetBench::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (b.editor->presetBox.getText(), saved);
    // A name that trimName() returns passes the name check.
    EXPECT_EQ (presets::nameProblem (saved), juce::String());
}

INSTANTIATE_TEST_SUITE_P (
    Names, TrimmedPresetName,
    testing::Values (TrimCase { "Spaces", u8"  My mix \t", u8"My mix" }, TrimCase { "NoBreakSpaceAtTheEnd", u8"a\u00a0", u8"a" },
                     TrimCase { "IdeographicSpaceAtTheStart", u8"\u3000a", u8"a" }, TrimCase { "ZeroWidthSpaceAtTheEnd", u8"a\u200b", u8"a" },
                     TrimCase { "OtherSpacesAndJoiners", u8"\u2003\ufeff\u200da\u205f\u2060\u180e", u8"a" },
                     TrimCase { "SelectorAfterATrailingSpace", u8"a\u00a0\ufe0f", u8"a" },
                     TrimCase { "SelectorAtTheStart", u8"\ufe0fa", u8"a" },
                     TrimCase { "InnerSpacesStay", u8"a\u00a0\u3000b", u8"a\u00a0\u3000b" },
                     TrimCase { "EmojiKeepsItsSelector", u8"Warm \u2764\ufe0f", u8"Warm \u2764\ufe0f" }),
    editortest::ByLabel());

// Names whose characters the test machine's fonts may not draw (the editor
// would then meet the framework's missing-glyph assertion): the trim and the
// check on their own.
TEST (PresetName, TrimmingKeepsWhatShows)
{
    const TrimCase cases[] = {
        { "FillerAndAnnotationAnchorAtTheEnd", u8"a\u3164\ufffb", u8"a" },
        { "FlagKeepsItsTags", u8"\U0001f3f4\U000e0067\U000e0062\U000e0073\U000e0063\U000e0074\U000e007f",
          u8"\U0001f3f4\U000e0067\U000e0062\U000e0073\U000e0063\U000e0074\U000e007f" },
    };
    for (const auto& c : cases)
    {
        const auto saved = juce::String::fromUTF8 (c.saved);
        // trimName() and nameProblem() are called directly, without drawing the name in the
        // editor.
        EXPECT_EQ (presets::trimName (juce::String::fromUTF8 (c.typed)), saved) << c.label;
        EXPECT_EQ (presets::nameProblem (saved), juce::String()) << c.label;
    }
}

TEST (SavePreset, ARefusedNameSaysWhyInPlaceOfThePrompt)
{
    PresetBench b;
    b.open();
    b.typeAndPress ("a/b", juce::KeyPress::returnKey);

    ASSERT_TRUE (b.editor->saveDialog != nullptr);
    // The dialog shows the exact text nameProblem() returns for the name.
    EXPECT_EQ (b.dialogMessage(), presets::nameProblem ("a/b"));
    EXPECT_FALSE (PresetBench::folder().exists());
}

//==============================================================================
struct LoadCase
{
    const char* label;
    // When `text` is nullptr, the placeholder file is listed and then deleted.
    const char* text; // file contents; nullptr: deleted after the list was built
    bool loads;
};

void PrintTo (const LoadCase& c, std::ostream* os) { *os << c.label; }

class LoadUserPreset : public testing::TestWithParam<LoadCase>
{
};

TEST_P (LoadUserPreset, LoadsAValidFileAndChangesNothingOtherwise)
{
    const auto& c = GetParam();
    PresetBench b;
    // The nullptr case writes a placeholder, so "p" is listed when the editor opens.
    const auto file = PresetBench::write ("p.xml", c.text != nullptr ? c.text : "<WDSP/>");
    b.open();
    if (c.text == nullptr)
        file.deleteFile();
    // Non-default values make a load visible: the valid files set width 33 and linear_phase 0, and
    // reset listen to -1.
    hostSets (b.processor, "width", 120.0f);
    hostSets (b.processor, "linear_phase", 1.0f);
    b.processor.listenIndex = 1;
    const auto before = b.values();

    {
        tovin::test::Watchdog watchdog;
        // The watch covers only the load.
        const auto watched = watchdog.watch (c.label);
        b.choose ("p");
    }

    if (c.loads)
    {
        EXPECT_EQ (plainValue (b.processor, "width"), 33.0f);
        EXPECT_EQ (plainValue (b.processor, "linear_phase"), 0.0f);
        EXPECT_EQ (b.processor.listenIndex.load(), -1);
        EXPECT_EQ (b.processor.apvts.state.getType().toString(), "WDSP");
        EXPECT_EQ (b.editor->presetBox.getText(), "p");
    }
    else
    {
        // A refused file leaves every parameter and the listen index as they were, and its item is
        // marked.
        EXPECT_EQ (b.values(), before);
        EXPECT_EQ (b.processor.listenIndex.load(), 1);
        EXPECT_TRUE (b.showsRefused ("p"));
    }
}

// CDATA of invalid UTF-8 over nesting that a recursive parser cannot take.
const std::string cdataOverNesting = tovin::test::cdataOverNesting();

// Nesting that would exhaust the stack of a recursive parser.
const std::string deeplyNested = []
{
    // The root is followed by 50000 unclosed "a" elements.
    std::string text = "<WDSP>";
    for (int i = 0; i < 50000; ++i)
        text += "<a>";
    return text;
}();

INSTANTIATE_TEST_SUITE_P (
    Files, LoadUserPreset,
    testing::Values (
        LoadCase { "Valid", R"(<WDSP><PARAM id="width" value="33"/><PARAM id="linear_phase" value="0"/></WDSP>)", true },
        LoadCase { "LowerCaseRoot", R"(<wdsp><PARAM id="width" value="33"/><PARAM id="linear_phase" value="0"/></wdsp>)", true },
        LoadCase { "OtherRoot", R"(<FOO><PARAM id="width" value="33"/></FOO>)", false },
        LoadCase { "TruncatedXml", R"(<WDSP><PARAM id="width" value="33"/><PARAM id="linear_ph)", false },
        LoadCase { "EmptyFile", "", false }, LoadCase { "BinaryJunk", "\x01\x89PNG\r\n\x1a\n\xff\xfe\x02", false },
        LoadCase { "DeletedAfterListing", nullptr, false },
        LoadCase { "NaNValue", R"(<WDSP><PARAM id="width" value="nan"/><PARAM id="xover1" value="900"/></WDSP>)", false },
        LoadCase { "InfiniteValue", R"(<WDSP><PARAM id="width" value="-inf"/></WDSP>)", false },
        LoadCase { "BeyondFloat", R"(<WDSP><PARAM id="width" value="1e39"/></WDSP>)", false },
        LoadCase { "WordValue", R"(<WDSP><PARAM id="width" value="wide"/></WDSP>)", false },
        LoadCase { "NaNUnderAnotherTag",
                   R"(<WDSP><PARAM id="width" value="33"/><PARAM id="linear_phase" value="0"/><X id="width" value="nan"/></WDSP>)", true },
        LoadCase { "DeeplyNested", deeplyNested.c_str(), false },
        LoadCase { "ProcessingInstructionInTheRoot", R"(<?xml version="1.0" encoding="UTF-8"?><WDSP><?x?>t</WDSP>)", false },
        LoadCase { "ProcessingInstructionAfterAParam", R"(<WDSP><PARAM id="width" value="33"/><?x?>t</WDSP>)", false },
        LoadCase { "ProcessingInstructionInsideAParam", R"(<WDSP><PARAM id="width" value="33"><?x?>t</PARAM></WDSP>)", false },
        LoadCase { "NestingAfterCdataOfInvalidUtf8", cdataOverNesting.c_str(), false },
        LoadCase { "ProcessingInstructionsToTheEnd", "<?\?><a<?\xe1?>", false },
        LoadCase { "ZeroWithAHugeExponent", R"(<WDSP><PARAM id="width" value="33"/><PARAM id="linear_phase" value="0e999999999999"/></WDSP>)",
                   true },
        LoadCase { "ExponentThatWrapsAroundAnInteger",
                   R"(<WDSP><PARAM id="width" value="33"/><PARAM id="linear_phase" value="0"/><PARAM id="xover1" value="1e4294967297"/></WDSP>)",
                   false }),
    editortest::ByLabel());

// A refused file fixed meanwhile loads when it is chosen again and shows its
// plain name; the save dialog offers that name, never the mark.
TEST (RefusedPreset, IsMarkedUntilItLoadsAndTheSaveDialogOffersItsName)
{
    PresetBench b;
    PresetBench::write ("p.xml", "not a preset");
    b.open();
    b.choose ("p");
    ASSERT_TRUE (b.showsRefused ("p"));

    // The dialog offers the plain name, not the marked item text.
    EXPECT_EQ (b.openSaveDialog().getTextEditorContents ("name"), "p");
    press (*b.editor->saveDialog, juce::KeyPress::escapeKey);
    PresetBench::settle();

    // The file is fixed while it is still selected.
    PresetBench::writeState ("p", 33.0f);
    // Stepping away and back reloads it; it keeps id 1 and now shows its plain name.
    b.editor->selectPreviousPreset();
    b.editor->selectNextPreset();
    EXPECT_EQ (b.editor->presetBox.getText(), "p");
    EXPECT_EQ (b.idOf ("p"), 1);
    EXPECT_EQ (plainValue (b.processor, "width"), 33.0f);
}

struct SpecialFileCase
{
    const char* label;
    std::function<bool (const juce::File&)> make; // puts something that is not a regular file at the path
};

void PrintTo (const SpecialFileCase& c, std::ostream* os) { *os << c.label; }

class NotARegularFile : public testing::TestWithParam<SpecialFileCase>
{
};

// A FIFO opened for reading waits for a writer, and a device may never end:
// neither is read, and the load is refused at once.
TEST_P (NotARegularFile, IsRefusedWithoutWaitingOrReadingWithoutEnd)
{
    PresetBench b;
    // The folder must exist before `make` can place anything in it.
    PresetBench::folder().createDirectory();
    ASSERT_TRUE (GetParam().make (PresetBench::folder().getChildFile ("x.xml")));
    b.open();
    hostSets (b.processor, "width", 120.0f);
    const auto before = b.values();

    {
        tovin::test::Watchdog watchdog;
        const auto watched = watchdog.watch (GetParam().label);
        // A read that waits or never ends would hang here, inside the watch.
        b.choose ("x");
    }

    EXPECT_EQ (b.values(), before);
    EXPECT_TRUE (b.showsRefused ("x"));
}

INSTANTIATE_TEST_SUITE_P (
    Files, NotARegularFile,
    testing::Values (SpecialFileCase { "Fifo", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
                     SpecialFileCase { "LinkToDevZero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, false); } },
                     SpecialFileCase { "LinkToAFifo",
                                       [] (const juce::File& f)
                                       {
                                           // The FIFO itself has no ".xml" ending, so only the
                                           // link is listed.
                                           const auto fifo = f.getSiblingFile ("fifo");
                                           return ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0 && fifo.createSymbolicLink (f, false);
                                       } }),
    editortest::ByLabel());

//==============================================================================
TEST (DeletePreset, RemovesExactlyTheListedFileAndKeepsTheParameters)
{
    PresetBench b;
    PresetBench::writeState ("a", 33.0f);
    PresetBench::writeState ("b", 44.0f);
    b.open();
    b.choose ("b");
    // Width is changed after the load; the delete must keep it.
    hostSets (b.processor, "width", 77.0f);

    // The menu is built and its choice delivered directly, without showing a popup.
    const auto menu = b.editor->createSettingsMenu();
    const auto* item = b.settingsItem (menu, "Delete preset");
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isEnabled);
    GestureLog log (b.processor);
    b.editor->settingsMenuChosen (item->itemID);

    EXPECT_FALSE (PresetBench::folder().getChildFile ("b.xml").exists());
    EXPECT_TRUE (PresetBench::folder().getChildFile ("a.xml").existsAsFile());
    EXPECT_EQ (plainValue (b.processor, "width"), 77.0f);
    EXPECT_EQ (log.totalBegins(), 0);
    EXPECT_TRUE (showsNothingSelected (b.editor->presetBox));
    // The 7 factory items plus "a" remain.
    EXPECT_EQ (b.items().size(), 8u);
}

TEST (DeletePreset, IsDisabledAndDoesNothingForFactoryPresetsOrNoSelection)
{
    PresetBench b;
    // A user file named like a factory preset must survive both tries.
    PresetBench::writeState ("Default", 33.0f);
    b.open();

    for (const bool chooseFactory : { false, true })
    {
        if (chooseFactory)
            b.choose ("Subtle");
        const auto menu = b.editor->createSettingsMenu();
        const auto* item = b.settingsItem (menu, "Delete preset");
        ASSERT_NE (item, nullptr);
        // Disabled both with nothing selected and with a factory preset selected.
        EXPECT_FALSE (item->isEnabled);
        ASSERT_NE (b.settingsItem (menu, juce::String::fromUTF8 ("Shortcuts\xe2\x80\xa6")), nullptr);
        // Delivering the disabled item's id anyway deletes nothing.
        b.editor->settingsMenuChosen (item->itemID);
        EXPECT_TRUE (PresetBench::folder().getChildFile ("Default.xml").existsAsFile());
    }
}

//==============================================================================
TEST (PresetState, ASavedPresetRestoresTheSame47ValuesThroughTheHostState)
{
    PresetBench b;
    b.open();
    int i = 0;
    for (auto* param : b.processor.getParameters())
        param->setValueNotifyingHost ((param->getDefaultValue() > 0.5f ? 0.2f : 0.8f) - 0.01f * static_cast<float> (i++ % 10));
    b.typeAndPress ("Everything", juce::KeyPress::returnKey);

    juce::MemoryBlock block;
    // The saved XML is wrapped as a host's state block and restored into a new processor.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (PresetBench::folder().getChildFile ("Everything.xml")), block);
    ZelTovinAudioProcessor host;
    host.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    const auto expected = b.values();
    // The saving processor has 47 parameters.
    EXPECT_EQ (expected.size(), 47u);
    for (auto* param : host.getParameters())
    {
        // Every parameter is taken to be ranged, which is needed to read its ID.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        EXPECT_FLOAT_EQ (host.apvts.getRawParameterValue (id)->load(), expected.at (id)) << id;
    }
}

TEST (PresetState, AHostStateKeepsThePresetTextAndAReopenedEditorListsTheSavedPreset)
{
    PresetBench b;
    b.open();
    b.typeAndPress ("Mine", juce::KeyPress::returnKey);
    // Choosing the saved preset makes its text the one the host state must not replace.
    b.choose ("Mine");

    ZelTovinAudioProcessor other;
    hostSets (other, "width", 12.0f);
    juce::MemoryBlock block;
    other.getStateInformation (block);
    b.processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    // Run by hand so the editor sees the restored state without waiting for its timer.
    b.editor->timerCallback();

    EXPECT_EQ (plainValue (b.processor, "width"), 12.0f);
    // The new values arrive, but the box still shows "Mine".
    EXPECT_EQ (b.editor->presetBox.getText(), "Mine");

    // A new editor lists what is on disk and starts with nothing selected.
    b.open();
    // "Mine" is the only user file on disk, so it gets id 1.
    EXPECT_EQ (b.idOf ("Mine"), 1);
    EXPECT_TRUE (showsNothingSelected (b.editor->presetBox));
}
