// The preset bar: factory presets, user preset files, the save dialog and the
// settings menu. Everything here runs on the message thread.
#include "editor/Presets.h"

#include "editor/Editor.h"
#include "engine/StateGuard.h"
#include "engine/Processor.h"

#include <algorithm>
#include <string>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/stat.h>

#if JUCE_WINDOWS
 #include <io.h>
 #include <share.h>
#else
 #include <cerrno>
 #include <unistd.h>
#endif

// clang-format off
const std::array<FactoryPreset, 7> factoryPresets { {
    // name                          width  rangeLow rangeHigh inPhase split  xover1  s1On   s1Width s1InPhase s2On  s2Width s2InPhase
    { "Default",                      90.0f,  20.0f, 20000.0f, true,  false, 500.0f, true,  90.0f, true,  true,  90.0f, true  },
    { "Subtle",                       45.0f,  20.0f, 20000.0f, true,  false, 500.0f, true,  90.0f, true,  true,  90.0f, true  },
    { "Wide (phase)",                140.0f,  20.0f, 20000.0f, false, false, 500.0f, true,  90.0f, true,  true,  90.0f, true  },
    { "Mono bass",                    90.0f, 150.0f, 20000.0f, true,  false, 500.0f, true,  90.0f, true,  true,  90.0f, true  },
    { "Vocal",                       110.0f, 200.0f, 12000.0f, true,  false, 500.0f, true,  90.0f, true,  true,  90.0f, true  },
    { "Maximum in phase",            150.0f,  20.0f, 20000.0f, true,  false, 500.0f, true,  90.0f, true,  true,  90.0f, true  },
    { "Split: tight low, wide top",   90.0f,  20.0f, 20000.0f, true,  true,  250.0f, false, 90.0f, true,  true, 130.0f, false },
} };
// clang-format on

namespace presets
{
namespace
{
// File systems limit a file name to 255 bytes.
constexpr int maxFileNameBytes = 255;

// The first limit bytes of a regular file, or nothing when the path names
// anything else or cannot be read. A FIFO or a device opened for reading
// could block or never end; their sizes read as 0. The file is opened once
// and checked as opened, so that the check and the read see the same file.
std::optional<std::string> readRegularFile (const juce::File& file, size_t limit)
{
   #if JUCE_WINDOWS
    // A name can still reach a device here ("CON.xml" on older systems), and
    // a link can reach a pipe or a device.
    int fd = -1;
    if (::_wsopen_s (&fd, file.getFullPathName().toWideCharPointer(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0)
        return {};

    struct _stat64 info;
    const bool regular = ::_fstat64 (fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
    // Up to n bytes into "into": their count, 0 at the end, negative on an error.
    const auto readSome = [fd] (char* into, size_t n) { return ::_read (fd, into, static_cast<unsigned int> (n)); };
    const auto closeFile = [fd] { ::_close (fd); };
   #else
    // Opened without blocking: a FIFO would otherwise wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};

    struct stat info;
    const bool regular = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    const auto readSome = [fd] (char* into, size_t n)
    {
        for (;;)
            if (const auto got = ::read (fd, into, n); got >= 0 || errno != EINTR)
                return got;
    };
    const auto closeFile = [fd] { ::close (fd); };
   #endif

    // A read error refuses the file: it is never taken for its end.
    std::string bytes;
    bool ok = regular;
    char chunk[16384];
    while (ok && bytes.size() < limit)
    {
        const auto n = readSome (chunk, std::min (sizeof (chunk), limit - bytes.size()));
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        bytes.append (chunk, static_cast<size_t> (n));
    }
    closeFile();

    if (! ok)
        return {};
    return bytes;
}

float flag (bool on) { return on ? 1.0f : 0.0f; }

// Ascending, each character compared in its upper-case form.
bool upperCaseLess (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();
    for (;;)
    {
        const auto ca = juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase (q.getAndAdvance());
        if (ca != cb)
            return ca < cb;
        if (ca == 0)
            return false;
    }
}

// Control characters, and the line and paragraph separators that would
// break a name over lines.
bool isControlCharacter (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029; }

struct CharacterRange
{
    juce::juce_wchar first, last;
};

bool isIn (juce::juce_wchar c, std::initializer_list<CharacterRange> ranges)
{
    return std::any_of (ranges.begin(), ranges.end(), [c] (const CharacterRange& r) { return c >= r.first && c <= r.last; });
}

// Marks that change the direction text is shown in: a name holding one can
// show its letters, or an extension, in another order than they are stored.
bool isDirectionControl (juce::juce_wchar c)
{
    return isIn (c, { { 0x061c, 0x061c }, { 0x200e, 0x200f }, { 0x202a, 0x202e }, { 0x2066, 0x2069 } });
}

// Characters that show nothing: spaces, zero-width and other format
// characters, fillers and variation selectors.
bool isInvisible (juce::juce_wchar c)
{
    return isIn (c, { { 0x0020, 0x0020 }, { 0x00a0, 0x00a0 }, { 0x00ad, 0x00ad }, { 0x034f, 0x034f }, { 0x061c, 0x061c },
                      { 0x115f, 0x1160 }, { 0x1680, 0x1680 }, { 0x17b4, 0x17b5 }, { 0x180b, 0x180f }, { 0x2000, 0x200f },
                      { 0x2028, 0x202f }, { 0x205f, 0x206f }, { 0x2800, 0x2800 }, { 0x3000, 0x3000 }, { 0x3164, 0x3164 },
                      { 0xfe00, 0xfe0f }, { 0xfeff, 0xfeff }, { 0xffa0, 0xffa0 }, { 0xfff0, 0xfffb }, { 0x13430, 0x1343f },
                      { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a }, { 0xe0000, 0xe0fff } });
}

// Variation selectors and tags: invisible, but they finish the character
// before them (an emoji's colour form, a flag's region).
bool isSelector (juce::juce_wchar c)
{
    return isIn (c, { { 0x180b, 0x180d }, { 0x180f, 0x180f }, { 0xfe00, 0xfe0f }, { 0xe0000, 0xe0fff } });
}

// What trimming takes from the ends of a name: white space of every kind and
// the characters that show nothing, but not direction marks, which a name
// may not hold anywhere, nor selectors, which go only with what they follow.
bool isBlank (juce::juce_wchar c)
{
    return (c >= '\t' && c <= '\r') || (isInvisible (c) && ! isDirectionControl (c) && ! isSelector (c));
}

// Names that Windows keeps for devices, also with any extension after them:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or LPT followed by one digit
// (0 to 9, or a superscript 1, 2 or 3).
bool isDeviceName (const juce::String& name)
{
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    for (const char* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (base == device)
            return true;

    if (base.length() != 4 || ! (base.startsWith ("COM") || base.startsWith ("LPT")))
        return false;

    const auto digit = base[3];
    return (digit >= '0' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}
} // namespace

std::array<std::pair<const char*, float>, 12> settingsOf (const FactoryPreset& p)
{
    return { {
        { "mono_compatible", flag (p.inPhase) },
        { "width", p.width },
        { "range_lo", p.rangeLow },
        { "range_hi", p.rangeHigh },
        { "xover1", p.crossover1 },
        { "s1_on", flag (p.section1On) },
        { "s1_width", p.section1Width },
        { "s1_mono", flag (p.section1InPhase) },
        { "s2_on", flag (p.section2On) },
        { "s2_width", p.section2Width },
        { "s2_mono", flag (p.section2InPhase) },
        { "split", flag (p.split) },
    } };
}

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support/ZEL Audio/Tovin/Presets");
}

std::vector<juce::File> listUserFiles (const juce::File& presetFolder)
{
    auto found = presetFolder.findChildFiles (juce::File::findFiles, false, "*.xml");
    std::vector<juce::File> files (found.begin(), found.end());
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return upperCaseLess (a.getFullPathName(), b.getFullPathName()); });

    if (files.size() > static_cast<size_t> (maxUserPresets))
        files.resize (static_cast<size_t> (maxUserPresets));

    return files;
}

juce::String presetName (const juce::File& file)
{
    return file.getFileName().upToLastOccurrenceOf (".", false, false);
}

juce::String itemText (const juce::File& file, bool loaded)
{
    return loaded ? presetName (file) : presetName (file) + " (not loaded)";
}

juce::String trimName (const juce::String& name)
{
    std::vector<juce::juce_wchar> text;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        text.push_back (p.getAndAdvance());

    // At the start a selector has nothing to finish; at the end one goes
    // with the blank before it.
    size_t first = 0;
    while (first < text.size() && (isBlank (text[first]) || isSelector (text[first])))
        ++first;

    size_t last = text.size();
    for (;;)
    {
        auto base = last;
        while (base > first && isSelector (text[base - 1]))
            --base;
        if (base == first || ! isBlank (text[base - 1]))
            break;
        last = base - 1;
    }

    return first < last ? juce::String (juce::CharPointer_UTF32 (text.data() + first), juce::CharPointer_UTF32 (text.data() + last))
                        : juce::String();
}

juce::String nameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "Type a name for the preset.";

    bool visible = false;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isControlCharacter (c) || juce::String ("/\\:*?\"<>|").containsChar (c))
            return "A name cannot contain / \\ : * ? \" < > | or control characters.";
        if (isDirectionControl (c))
            return "A name cannot contain marks that change the direction of the text.";
        visible = visible || ! isInvisible (c);
    }

    if (! visible)
        return "A name needs at least one visible character.";

    if (trimName (name) != name)
        return "A name cannot start or end with a space or an invisible character.";

    if (name.startsWithChar ('.') || name.startsWithChar ('~'))
        return "A name cannot start with \".\" or \"~\".";

    if (name.endsWithChar ('.'))
        return "A name cannot end with \".\".";

    if (isDeviceName (name))
        return "This name is reserved by the system.";

    if (static_cast<int> ((name + ".xml").getNumBytesAsUTF8()) > maxFileNameBytes)
        return "This name is too long.";

    return {};
}

std::optional<juce::ValueTree> readPresetFile (const juce::File& file, const juce::AudioProcessorValueTreeState& apvts)
{
    const auto bytes = readRegularFile (file, stateguard::maxTextBytes + 1);
    if (! bytes.has_value())
        return {};
    return stateguard::readState (bytes->data(), bytes->size(), apvts, stateguard::Source::presetFile);
}

bool writePresetFile (const juce::XmlElement& xml, const juce::File& file)
{
    // A short temporary name beside the target: one derived from a long
    // preset name could pass the file name limit although the target does not.
    juce::TemporaryFile temporary (file, file.getParentDirectory().getNonexistentChildFile (".saving", ".tmp", false));
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        xml.writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace presets

namespace
{
// The id of the selected user preset, or 0 when a factory preset or nothing is selected.
int selectedUserId (const juce::ComboBox& box, const std::vector<juce::File>& files)
{
    const int id = box.getSelectedId();
    return id >= 1 && id <= static_cast<int> (files.size()) ? id : 0;
}

enum SettingsItem
{
    shortcutsItem = 1,
    deletePresetItem
};
} // namespace

//==============================================================================
void ZelTovinAudioProcessorEditor::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);

    presetBox.addSectionHeading ("Factory");
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        presetBox.addItem (factoryPresets[i].name, presets::firstFactoryId + static_cast<int> (i));

    userPresetFiles = presets::listUserFiles (presets::folder());
    if (userPresetFiles.empty())
        return;

    presetBox.addSectionHeading ("User");
    for (size_t k = 0; k < userPresetFiles.size(); ++k)
    {
        // A file named just ".xml" keeps its id but shows no item.
        const auto name = presets::presetName (userPresetFiles[k]);
        if (name.isNotEmpty())
            presetBox.addItem (name, static_cast<int> (k) + 1);
    }
}

void ZelTovinAudioProcessorEditor::presetSelected()
{
    const int id = presetBox.getSelectedId();
    if (id >= presets::firstFactoryId)
    {
        loadFactoryPreset (id - presets::firstFactoryId);
        return;
    }

    const int userId = selectedUserId (presetBox, userPresetFiles);
    if (userId == 0)
        return;

    // The file found when the list was built, never a path made from the text.
    const auto& file = userPresetFiles[static_cast<size_t> (userId - 1)];
    const auto state = presets::readPresetFile (file, processorRef.apvts);

    // A refused file stays selected, so the chevrons step on from its place,
    // and its item says that it loaded nothing; the parameters stay as they
    // are. A file that loads later shows its plain name again.
    presetBox.changeItemText (userId, presets::itemText (file, state.has_value()));
    presetBox.setSelectedId (userId, juce::dontSendNotification);
    if (! state.has_value())
        return;

    processorRef.listenIndex.exchange (-1);
    processorRef.apvts.replaceState (*state);
}

void ZelTovinAudioProcessorEditor::loadFactoryPreset (int index)
{
    if (index < 0 || index >= static_cast<int> (factoryPresets.size()))
        return;

    processorRef.listenIndex.exchange (-1);

    // Everything the row does not set goes back to its default, except the
    // processing mode and bypass. The row's own parameters are set once, in
    // the row's order, so each changed parameter sends one gesture.
    const auto settings = presets::settingsOf (factoryPresets[static_cast<size_t> (index)]);
    const auto keeps = [&settings] (const juce::String& id)
    {
        return id == "linear_phase" || id == "linear_quality" || id == "bypass"
               || std::any_of (settings.begin(), settings.end(), [&id] (const auto& s) { return id == s.first; });
    };

    for (auto* parameter : processorRef.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! keeps (ranged->getParameterID()))
                setParameterValue (ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getDefaultValue()));

    for (const auto& [id, value] : settings)
        setParameterValue (id, value);

    selectedSection = 0;
}

void ZelTovinAudioProcessorEditor::selectPreviousPreset()
{
    const int n = presetBox.getNumItems();
    if (n < 1)
        return;

    const int c = presetBox.getSelectedItemIndex();
    presetBox.setSelectedItemIndex (c < 0 ? n - 1 : (c - 1 + n) % n, juce::sendNotificationSync);
}

void ZelTovinAudioProcessorEditor::selectNextPreset()
{
    const int n = presetBox.getNumItems();
    if (n < 1)
        return;

    const int c = presetBox.getSelectedItemIndex();
    presetBox.setSelectedItemIndex (c < 0 ? 0 : (c + 1) % n, juce::sendNotificationSync);
}

//==============================================================================
void ZelTovinAudioProcessorEditor::showSaveDialog()
{
    if (saveDialog != nullptr)
        return;

    const int userId = selectedUserId (presetBox, userPresetFiles);

    saveDialog = std::make_unique<juce::AlertWindow> ("Save preset", "Name of the preset", juce::MessageBoxIconType::NoIcon);
    // A window of its own on the desktop: it inherits nothing from the editor.
    saveDialog->setLookAndFeel (&glassLookAndFeel);
    saveDialog->addTextEditor ("name", userId != 0 ? presets::presetName (userPresetFiles[static_cast<size_t> (userId - 1)]) : juce::String());
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // A name that cannot be a preset's file name keeps the dialog open and
    // says why in place of the prompt.
    saveDialog->getButton ("Save")->onClick = [this]
    {
        const auto problem = presets::nameProblem (presets::trimName (saveDialog->getTextEditorContents ("name")));
        if (problem.isEmpty())
            saveDialog->exitModalState (1);
        else
            saveDialog->setMessage (problem);
    };

    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis = SafePointer<ZelTovinAudioProcessorEditor> (this)] (int result)
                                                                            {
                                                                                if (safeThis != nullptr)
                                                                                    safeThis->saveDialogFinished (result);
                                                                            }),
                                 false);
}

void ZelTovinAudioProcessorEditor::saveDialogFinished (int result)
{
    if (saveDialog == nullptr)
        return;

    const auto name = presets::trimName (saveDialog->getTextEditorContents ("name"));
    saveDialog.reset();

    if (result != 1 || presets::nameProblem (name).isNotEmpty())
        return;

    const auto folder = presets::folder();
    if (folder.createDirectory().failed())
        return;

    const auto file = folder.getChildFile (name + ".xml");
    if (file.getParentDirectory() != folder)
        return;

    auto xml = processorRef.apvts.copyState().createXml();
    if (xml == nullptr || ! presets::writePresetFile (*xml, file))
        return;

    // Shown as the loaded preset without loading it again.
    refreshPresetList();
    const auto written = std::find (userPresetFiles.begin(), userPresetFiles.end(), file);
    if (written != userPresetFiles.end())
        presetBox.setSelectedId (static_cast<int> (written - userPresetFiles.begin()) + 1, juce::dontSendNotification);
}

//==============================================================================
juce::PopupMenu ZelTovinAudioProcessorEditor::createSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&glassLookAndFeel);
    menu.addItem (shortcutsItem, juce::String::fromUTF8 ("Shortcuts\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (deletePresetItem, "Delete preset", selectedUserId (presetBox, userPresetFiles) != 0);
    return menu;
}

void ZelTovinAudioProcessorEditor::showSettingsMenu()
{
    createSettingsMenu().showMenuAsync (glassLookAndFeel.menuOptionsFor (&dotsButton),
                                        [safeThis = SafePointer<ZelTovinAudioProcessorEditor> (this)] (int result)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->settingsMenuChosen (result);
                                        });
}

void ZelTovinAudioProcessorEditor::settingsMenuChosen (int result)
{
    if (result == shortcutsItem)
    {
        showShortcuts();
        return;
    }

    const int userId = selectedUserId (presetBox, userPresetFiles);
    if (result != deletePresetItem || userId == 0)
        return;

    // The file found when the list was built; the parameters stay as they are.
    userPresetFiles[static_cast<size_t> (userId - 1)].deleteFile();
    refreshPresetList();
}
