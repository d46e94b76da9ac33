// tovin-host: renders a WAV file (or a generated test signal) through the
// Tovin VST3 plug-in and reports the latency and the left/right correlation.
#include "host/PluginHost.h"

#include <iostream>

namespace
{
constexpr auto usage = R"(usage: tovin-host [options]
  --plugin PATH      the .vst3 bundle (default: the one this build made)
  --list             print the parameters with their text (after --set) and stop
  --set "Name=Text"  set a parameter by name and text; repeatable
  --in FILE          input WAV (default: a generated 4 s stereo test signal)
  --out FILE         output WAV, 32-bit float (default: tovin-out.wav)
  --rate HZ          processing sample rate (default: the input's, or 48000);
                     the samples are not resampled
  --block N          block size (default: 512)
  --vary-block       change the block size every block (1 to N)
  --mono-input       mono input bus; the input's channels are mixed to one
  --help             this text
)";

constexpr int latencyTimeoutMs = 5000;
constexpr double generatedSeconds = 4.0;

struct Options
{
    juce::File plugin { TOVIN_DEFAULT_VST3 };
    juce::StringArray settings;
    juce::File input;
    juce::File output { juce::File::getCurrentWorkingDirectory().getChildFile ("tovin-out.wav") };
    double sampleRate = 0.0; // 0: the input's own
    int blockSize = 512;
    bool list = false;
    bool varyBlockSize = false;
    bool monoInput = false;
};

// Fills options from the arguments; returns what is wrong, or an empty string.
juce::String parseArguments (const juce::StringArray& args, Options& options)
{
    const juce::StringArray valueOptions { "--plugin", "--set", "--in", "--out", "--rate", "--block" };
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--list")
            options.list = true;
        else if (arg == "--vary-block")
            options.varyBlockSize = true;
        else if (arg == "--mono-input")
            options.monoInput = true;
        else if (! valueOptions.contains (arg))
            return "unknown argument \"" + arg + "\"";
        else if (i + 1 >= args.size())
            return arg + " needs a value";
        else
        {
            const auto& value = args[++i];

            if (arg == "--plugin")
                options.plugin = cwd.getChildFile (value);
            else if (arg == "--set")
                options.settings.add (value);
            else if (arg == "--in")
                options.input = cwd.getChildFile (value);
            else if (arg == "--out")
                options.output = cwd.getChildFile (value);
            else if (arg == "--rate")
            {
                options.sampleRate = value.getDoubleValue();
                if (! value.containsOnly ("0123456789.") || options.sampleRate < 8000.0 || options.sampleRate > 768000.0)
                    return "--rate needs a sample rate from 8000 to 768000 Hz, got \"" + value + "\"";
            }
            else
            {
                options.blockSize = value.getIntValue();
                if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                    return "--block needs a block size from 1 to 65536, got \"" + value + "\"";
            }
        }
    }

    return {};
}

// The input as the plug-in's input bus takes it: one channel (the mix of all)
// or two (a one-channel input on both sides; beyond two, the first two).
juce::AudioBuffer<float> fitChannels (const juce::AudioBuffer<float>& input, int numChannels)
{
    const int n = input.getNumSamples();
    juce::AudioBuffer<float> fitted (numChannels, n);
    fitted.clear();

    if (numChannels == 1)
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            fitted.addFrom (0, 0, input, ch, 0, n, 1.0f / (float) input.getNumChannels());
    else
        for (int ch = 0; ch < numChannels; ++ch)
            fitted.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, n);

    return fitted;
}

int fail (const juce::String& message, int code)
{
    std::cerr << "tovin-host: " << message << "\n";
    return code;
}

int run (const Options& options)
{
    juce::String error;
    auto plugin = host::PluginHost::load (options.plugin, error);
    if (plugin == nullptr)
        return fail (error, 1);
    plugin->plugin().setNonRealtime (true); // an offline renderer: the plug-in may take its time

    for (const auto& setting : options.settings)
        if (const auto result = plugin->setParameter (setting); result.failed())
            return fail (result.getErrorMessage(), 2);

    if (options.list)
    {
        for (const auto& parameter : plugin->listParameters())
            std::cout << parameter.name << " = " << parameter.text << "\n";
        return 0;
    }

    host::Audio input;
    const bool hasInputFile = options.input != juce::File();
    if (hasInputFile)
        if (const auto result = host::readWav (options.input, input); result.failed())
            return fail (result.getErrorMessage(), 1);

    const double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : input.sampleRate;
    if (! hasInputFile)
        input.samples = host::makeTestSignal (sampleRate, generatedSeconds);

    const auto inputSet = options.monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! plugin->setLayout (inputSet, juce::AudioChannelSet::stereo()))
        return fail ("the plug-in refuses " + inputSet.getDescription() + " in, stereo out", 1);

    const auto fed = fitChannels (input.samples, inputSet.size());
    plugin->prepare (sampleRate, options.blockSize);
    const int latency = plugin->settle (latencyTimeoutMs);
    const host::Audio output { plugin->renderCompensated (fed, options.varyBlockSize), sampleRate };

    if (const auto result = host::writeWav (options.output, output); result.failed())
        return fail (result.getErrorMessage(), 1);

    const auto& desc = plugin->description();
    std::cout << "plug-in:     " << desc.name << " " << desc.version << " by " << desc.manufacturerName << "\n"
              << "input:       " << (hasInputFile ? options.input.getFullPathName() : juce::String ("generated test signal"))
              << ", " << fed.getNumSamples() << " samples, " << sampleRate << " Hz, "
              << (fed.getNumChannels() == 1 ? "mono" : "stereo") << "\n"
              << "settings:    " << (options.settings.isEmpty() ? juce::String ("defaults") : options.settings.joinIntoString (", ")) << "\n"
              << "latency:     " << latency << " samples (compensated)\n"
              << "correlation: input " << juce::String (host::correlation (fed), 4)
              << ", output " << juce::String (host::correlation (output.samples), 4) << "\n"
              << "output:      " << options.output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE's hosting runs on a message thread: this one.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.contains ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    Options options;
    if (const auto problem = parseArguments (args, options); problem.isNotEmpty())
    {
        std::cerr << "tovin-host: " << problem << "\n" << usage;
        return 2;
    }

    return run (options);
}
