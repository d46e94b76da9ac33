/*
 * Checks how the loaded VST3 presents itself to a host: its name, maker, version and category. It
 * also checks that it is a stereo effect with no MIDI in or out, and that the host's bypass is the
 * parameter named Bypass, off at first.
 */
#include "SharedPlugin.h"

using tovin::test::SharedPlugin;

class PluginIdentity : public SharedPlugin
{
};

TEST_F (PluginIdentity, DescribesItselfAsTovinByZelAudio)
{
    const auto& desc = plugin->description();
    EXPECT_EQ (desc.pluginFormatName, "VST3");
    EXPECT_EQ (desc.name, "Tovin");
    EXPECT_EQ (desc.manufacturerName, "ZEL Audio");
    EXPECT_EQ (desc.version, "1.0.0");
    EXPECT_EQ (desc.category, "Fx|Spatial");
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (plugin->plugin().getName(), "Tovin");
}

TEST_F (PluginIdentity, IsAnAudioEffectWithoutMidi)
{
    auto& instance = plugin->plugin();
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_EQ (instance.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance.getMainBusNumOutputChannels(), 2);
}

TEST_F (PluginIdentity, ItsBypassParameterIsTheHostsBypass)
{
    auto* bypass = plugin->plugin().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The host's bypass pointer must be the very object listed under the name Bypass.
    EXPECT_EQ (bypass, plugin->findParameter ("Bypass"));
    EXPECT_EQ (bypass->getCurrentValueAsText(), "Off");
}
