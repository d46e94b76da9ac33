#pragma once

#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tovin::test
{
// Bounds every wait for the plug-in's asynchronous latency report.
constexpr int latencyTimeoutMs = 10000;

inline std::unique_ptr<host::PluginHost> loadTovin (juce::String& error)
{
    return host::PluginHost::load (juce::File (TOVIN_VST3_PATH), error);
}

// The text a parameter shows now, as UTF-8 (the degree sign is not ASCII).
inline std::string textOf (host::PluginHost& plugin, const juce::String& name)
{
    auto* parameter = plugin.findParameter (name);
    EXPECT_NE (parameter, nullptr) << name;
    return parameter != nullptr ? parameter->getCurrentValueAsText().toStdString() : std::string();
}

inline std::vector<std::string> allTexts (host::PluginHost& plugin)
{
    std::vector<std::string> texts;
    for (const auto& parameter : plugin.listParameters())
        texts.push_back ((parameter.name + "=" + parameter.text).toStdString());
    return texts;
}

inline void apply (host::PluginHost& plugin, const std::vector<std::string>& settings)
{
    for (const auto& setting : settings)
    {
        const auto result = plugin.setParameter (juce::String::fromUTF8 (setting.c_str()));
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    }
}

// The host renders offline (a bounce, a freeze, tovin-host) while in scope.
struct OfflineRendering
{
    explicit OfflineRendering (juce::AudioPluginInstance& p) : plugin (p) { plugin.setNonRealtime (true); }
    ~OfflineRendering() { plugin.setNonRealtime (false); }
    OfflineRendering (const OfflineRendering&) = delete;
    OfflineRendering& operator= (const OfflineRendering&) = delete;
    juce::AudioPluginInstance& plugin;
};

// A suite whose tests share one loaded Tovin.vst3 (loading takes a while).
// Every test starts from default parameters, stereo in and out, settled at
// 48 kHz in blocks of 512.
class SharedPlugin : public testing::Test
{
protected:
    // A failed load fails every test of the suite (a failure here would only
    // skip them).
    static void SetUpTestSuite() { plugin = loadTovin (loadError); }
    static void TearDownTestSuite() { plugin.reset(); }

    void SetUp() override
    {
        ASSERT_NE (plugin, nullptr) << loadError;
        plugin->resetParameters();
        ASSERT_TRUE (plugin->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        plugin->prepare (48000.0, 512);
        ASSERT_EQ (plugin->settle (latencyTimeoutMs), 0);
    }

    static inline std::unique_ptr<host::PluginHost> plugin;
    static inline juce::String loadError;
};
} // namespace tovin::test
