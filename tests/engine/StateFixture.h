#pragma once

// Both roads by which a saved state reaches the parameters: the host's state
// block and a user's preset file.
#include "HostileStates.h"
#include "ProcessorFixture.h"

#include "editor/Presets.h"
#include "engine/StateGuard.h"

#include <array>
#include <map>
#include <string>

inline std::map<juce::String, float> allValues (const ZelTovinAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->getParameterID()] = rawParam (p, ranged->getParameterID());
    return values;
}

// Moves every parameter away from its default, each to a different place.
inline void setAllAwayFromDefaults (ZelTovinAudioProcessor& p)
{
    int i = 0;
    for (auto* param : p.getParameters())
    {
        const float v = param->getDefaultValue() > 0.5f ? 0.1f + 0.01f * (float) (i % 10) : 0.9f - 0.01f * (float) (i % 10);
        param->setValueNotifyingHost (v);
        ++i;
    }
}

inline juce::MemoryBlock stateOf (ZelTovinAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Hands a block to the processor as a host does. True when the processor
// took it (its tree was replaced).
inline bool restoreBlock (ZelTovinAudioProcessor& p, const juce::MemoryBlock& block)
{
    const auto before = p.apvts.state;
    p.setStateInformation (block.getData(), (int) block.getSize());
    return p.apvts.state != before;
}

inline bool restoreAsHostState (ZelTovinAudioProcessor& p, const std::string& text)
{
    return restoreBlock (p, tovin::test::stateBlock (text));
}

// A folder of this test process's own, removed when the process ends.
inline const juce::File& processFolder()
{
    static const struct Folder
    {
        Folder() { file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
        const juce::File file = juce::File::createTempFile (".tovin-state");
    } folder;
    return folder.file;
}

// Loads text as the preset bar loads a user preset file. True when it loaded.
inline bool loadAsPresetFile (ZelTovinAudioProcessor& p, const std::string& text)
{
    const auto file = processFolder().getChildFile ("preset.xml");
    file.deleteFile();
    EXPECT_TRUE (text.empty() ? file.create().wasOk() : file.replaceWithData (text.data(), text.size()));

    const auto state = presets::readPresetFile (file, p.apvts);
    if (state.has_value())
        p.apvts.replaceState (*state);
    return state.has_value();
}

// One text through both roads, each from the same starting values, with
// what a reader of either must hold to: the roads agree (a preset file is
// refused as a whole where one of its PARAM values is not a finite number,
// where a host's state keeps that parameter), and a state that was taken
// saves back to a state that restores the same values into a third instance
// (from the same start: the parameters skip changes too small to matter,
// and an instance that started elsewhere may keep a value a hair away).
class TwoRoads
{
public:
    TwoRoads()
    {
        setAllAwayFromDefaults (host);
        const auto start = host.apvts.copyState();
        starts = { start, start, start };
        reset();
    }

    // Whether the host's road took text; failures are reported as they are found.
    bool read (const std::string& text)
    {
        const bool stateTaken = restoreAsHostState (host, text);
        const bool presetTaken = loadAsPresetFile (preset, text);
        const auto reading = stateguard::readText (text.data(), text.size(), host.apvts);

        EXPECT_EQ (stateTaken, reading.has_value());
        EXPECT_EQ (presetTaken, reading.has_value() && ! reading->unusablePresetValue);
        const auto values = allValues (host);
        if (presetTaken)
        {
            EXPECT_EQ (allValues (preset), values);
        }

        if (stateTaken)
        {
            EXPECT_TRUE (restoreBlock (restored, stateOf (host)));
            EXPECT_EQ (allValues (restored), values);
        }

        reset();
        return stateTaken;
    }

    ZelTovinAudioProcessor host, preset, restored;

private:
    // Puts back the starting values where a text changed them.
    void reset()
    {
        const std::array<ZelTovinAudioProcessor*, 3> processors { &host, &preset, &restored };
        for (size_t i = 0; i < processors.size(); ++i)
            if (processors[i]->apvts.state != settled[i])
            {
                processors[i]->apvts.replaceState (starts[i].createCopy());
                settled[i] = processors[i]->apvts.state;
            }
    }

    std::array<juce::ValueTree, 3> settled, starts; // host, preset, restored
};
