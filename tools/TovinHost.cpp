// tovin-host: renders a WAV file (or a generated test signal) through the
// Tovin VST3 plug-in, block by block, and reports the latency and the
// left/right correlation.
#include "host/PluginHost.h"
#include "host/Printable.h"
#include "host/WavStream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <csignal>
#endif

namespace
{
constexpr auto usage = R"(usage: tovin-host [options]
  --plugin PATH      the .vst3 bundle (default: the one this build made)
  --list             print the parameters with their text (after --set) and stop
  --set "Name=Text"  set a parameter by name and text; repeatable. A switch or a
                     choice takes one of its values (On/Off, Low latency/High, any
                     case); any other parameter one number, optionally with its
                     unit ("120", "-3 dB", "1.2 kHz", "2.5k")
  --in FILE          input WAV of 8-, 16-, 24- or 32-bit integer or 32-bit
                     float samples, one or two channels (default: a generated
                     4 s stereo test signal)
  --out FILE         output WAV, 32-bit float (default: tovin-out.wav); a new
                     or a regular file other than the input, or a symbolic
                     link to one
  --rate HZ          processing sample rate, 8000 to 768000 (default: the
                     input's, or 48000); the samples are not resampled
  --block N          block size (default: 512)
  --vary-block       change the block size every block (1 to N)
  --mono-input       mono input bus; the input's channels are mixed to one
  --help             this text

Paths are taken as given: a leading "~" is part of a name (the shell expands
it where a home folder is meant). --in and --out are handed to the system as
given, byte for byte, never simplified as text: ".." goes where the system
takes it (after a linked folder, up from where the link leads), and a
trailing "/" names a folder, so an --out ending in "/" is refused.
The input is rendered block by block, so memory does not grow with its length.
With standard output as the output (--out /dev/stdout, or the file standard
output is redirected to), the report goes to standard error, so that the
file holds the WAV alone.
Every line printed shows a name's bytes as they are: control characters
escaped (as \n or \x1b), bytes that are not valid UTF-8 as \xHH (\xff).
Every error is one line on standard error, with the system's reason where
the system refused, and a non-zero exit status: 2 for the arguments and
--set texts, 1 for the plug-in and the files. Errors:
  - a --set text that is not one number (numeric parameters) or names no
    value of the switch or choice; the line names the parameter and the texts
    it takes;
  - an input that cannot be read: not a regular file, not a WAV file, a chunk
    before the samples that claims more bytes than the file holds, samples
    other than 8-, 16-, 24-, 32-bit integer or 32-bit float (4-, 12-, 20- or
    64-bit ones, say), a frame size that does not fit them, no audio, other
    than one or two channels, or (without --rate) a sample rate outside 8000
    to 768000 Hz. Only the "fmt " and "data" chunks are read; other chunks
    (metadata) are skipped unread;
  - an output that is not a new or a regular file (a folder, a name ending
    in "/", a pipe, a terminal, a device), that is the input file however its
    path spells it (through a hard link, a linked folder or a symbolic link),
    or that cannot be written (a full disk, a file-size limit, a folder where
    no temporary file can be made, a finished file the system will not put in
    place): every write, the final flush and the close are checked. The
    output is written to a temporary file beside it (.tovin-host-<hex>.tmp)
    and replaced only once the render has succeeded; on failure, or when
    SIGINT, SIGTERM, SIGHUP or SIGQUIT (on Windows Ctrl+C, Ctrl+Break or
    closing the console) ends the render, the temporary file is removed;
  - an input or output whose name is too long for the file system.
--out is followed through symbolic links to the file they lead to (a dangling
link: the file it would lead to), and that file is replaced; the links are
kept. Outside Windows, a replaced file keeps its permissions, and its owner
and group where the process may set them (through a symbolic link, those of
the file it leads to); a new file gets the default ones.
A header that claims more audio than the file holds renders what the file
holds, with a warning. Non-finite input samples (NaN, Inf) play as silence
and are counted in the report.
)";

constexpr int latencyTimeoutMs = 5000;
constexpr double generatedSeconds = 4.0;
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 768000.0;

// The arguments after the program's name, as given: bytes (on Windows, the
// command line's UTF-16).
using CommandLine = std::vector<std::filesystem::path>;

struct Options
{
    juce::File plugin { TOVIN_DEFAULT_VST3 };
    juce::StringArray settings;
    std::filesystem::path input; // empty: the generated test signal
    std::filesystem::path output { "tovin-out.wav" };
    double sampleRate = 0.0; // 0: the input's own
    int blockSize = 512;
    bool list = false;
    bool varyBlockSize = false;
    bool monoInput = false;
};

bool usableRate (double hz)
{
    return hz >= lowestRate && hz <= highestRate;
}

// An argument as text, for the options that take text: on Windows the
// command line's UTF-16, elsewhere the bytes read as UTF-8.
juce::String textOf (const std::filesystem::path& argument)
{
#if JUCE_WINDOWS
    return juce::String (argument.c_str());
#else
    return juce::String (juce::CharPointer_UTF8 (argument.c_str()));
#endif
}

// The plug-in's path from the command line, a relative one from the working
// folder. juce::File reads a leading "~" or "~name" as a home folder; here it
// is a name like any other (the shell expands it where it is meant), so such
// a path is given the "./" that keeps it relative.
juce::File pluginPath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path.startsWithChar ('~') ? "./" + path : path);
}

// Fills options from the arguments; returns what is wrong, or an empty string.
// --in and --out keep their paths as given, for the system to take.
juce::String parseArguments (const CommandLine& args, Options& options)
{
    const juce::StringArray valueOptions { "--plugin", "--set", "--in", "--out", "--rate", "--block" };

    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto arg = textOf (args[i]);

        if (arg == "--list")
            options.list = true;
        else if (arg == "--vary-block")
            options.varyBlockSize = true;
        else if (arg == "--mono-input")
            options.monoInput = true;
        else if (! valueOptions.contains (arg))
            return "unknown argument \"" + host::shown (args[i]) + "\"";
        else if (i + 1 >= args.size())
            return arg + " needs a value";
        else
        {
            const auto& given = args[++i];
            const auto value = textOf (given);

            if (arg == "--plugin")
                options.plugin = pluginPath (value);
            else if (arg == "--set")
                options.settings.add (value);
            else if (arg == "--in" || arg == "--out")
            {
                if (given.empty())
                    return arg + " needs a file name";
                (arg == "--in" ? options.input : options.output) = given;
            }
            else if (arg == "--rate")
            {
                options.sampleRate = value.getDoubleValue();
                if (! value.containsOnly ("0123456789.") || ! usableRate (options.sampleRate))
                    return "--rate needs a sample rate from 8000 to 768000 Hz, got \"" + host::shown (given) + "\"";
            }
            else
            {
                options.blockSize = value.getIntValue();
                if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                    return "--block needs a block size from 1 to 65536, got \"" + host::shown (given) + "\"";
            }
        }
    }

    return {};
}

// The input, block by block: a WAV file or the generated test signal.
class Input
{
public:
    juce::Result open (const Options& options)
    {
        if (options.input.empty())
        {
            generated = host::makeTestSignal (options.sampleRate > 0.0 ? options.sampleRate : 48000.0, generatedSeconds);
            return juce::Result::ok();
        }

        fromFile = true;
        const auto result = file.open (options.input);
        if (result.failed())
            return result;

        const auto name = host::shown (options.input);
        if (file.length() == 0)
            return juce::Result::fail (name + " holds no audio");
        if (file.numChannels() > 2)
            return juce::Result::fail (name + " has " + juce::String (file.numChannels())
                                       + " channels; tovin-host renders one or two");
        if (options.sampleRate <= 0.0 && ! usableRate (file.sampleRate()))
            return juce::Result::fail (name + " has a sample rate of " + juce::String ((juce::int64) file.sampleRate())
                                       + " Hz; tovin-host renders from 8000 to 768000 Hz (--rate overrides it)");
        return juce::Result::ok();
    }

    bool isFile() const { return fromFile; }
    juce::int64 length() const { return fromFile ? file.length() : generated.getNumSamples(); }
    int numChannels() const { return fromFile ? file.numChannels() : generated.getNumChannels(); }
    double sampleRate() const { return fromFile ? file.sampleRate() : 48000.0; }
    juce::int64 claimedLength() const { return fromFile ? file.claimedLength() : length(); }

    // The next numFrames frames into the start of block (numChannels() channels).
    juce::Result read (juce::AudioBuffer<float>& block, int numFrames)
    {
        if (fromFile)
            return file.read (block, numFrames);

        for (int ch = 0; ch < numChannels(); ++ch)
            block.copyFrom (ch, 0, generated, ch, (int) position, numFrames);
        position += numFrames;
        return juce::Result::ok();
    }

private:
    host::WavReader file;
    juce::AudioBuffer<float> generated;
    juce::int64 position = 0;
    bool fromFile = false;
};

// Non-finite samples become silence, as the plug-in plays them; returns how many there were.
juce::int64 silenceNonFinite (juce::AudioBuffer<float>& block, int numFrames)
{
    juce::int64 count = 0;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* samples = block.getWritePointer (ch);
        for (int i = 0; i < numFrames; ++i)
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++count;
            }
    }
    return count;
}

// The input's frames as the plug-in's input bus takes them: one channel (the
// mix of all) or two (a one-channel input on both sides).
void fitChannels (const juce::AudioBuffer<float>& input, int numFrames, juce::AudioBuffer<float>& fed, int numChannels)
{
    if (numChannels == 1)
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            fed.addFrom (0, 0, input, ch, 0, numFrames, 1.0f / (float) input.getNumChannels());
    else
        for (int ch = 0; ch < numChannels; ++ch)
            fed.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, numFrames);
}

// Every line the tool prints goes through here: as a terminal shows it, so
// that one message stays one line and cannot move the cursor or change the
// colours.
void say (std::ostream& stream, const juce::String& line)
{
    stream << host::printable (line.toStdString()) << "\n";
}

int fail (const juce::String& message, int code)
{
    say (std::cerr, "tovin-host: " + message);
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
            say (std::cout, parameter.name + " = " + parameter.text);
        return 0;
    }

    Input input;
    if (const auto result = input.open (options); result.failed())
        return fail (result.getErrorMessage(), 1);
    const double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : input.sampleRate();

    // Rendering a file onto itself would lose it.
    if (input.isFile() && host::replaces (options.output, options.input))
        return fail ("cannot write " + host::shown (options.output) + ": it is the same file as the input", 1);
    // The report would go to the file the render replaces, and be lost with
    // it: with standard output as the output, it goes to standard error.
    auto& reportStream = host::replacesStandardOutput (options.output) ? std::cerr : std::cout;

    host::WavWriter output;
    if (const auto result = output.open (options.output, sampleRate, 2, input.length()); result.failed())
        return fail (result.getErrorMessage(), 1);

    if (input.claimedLength() > input.length())
        say (std::cerr, "tovin-host: warning: the header of " + host::shown (options.input) + " claims "
                            + juce::String (input.claimedLength()) + " frames, the file holds "
                            + juce::String (input.length()) + "; rendering " + juce::String (input.length()));

    const auto inputSet = options.monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! plugin->setLayout (inputSet, juce::AudioChannelSet::stereo()))
        return fail ("the plug-in refuses " + inputSet.getDescription() + " in, stereo out", 1);

    plugin->prepare (sampleRate, options.blockSize);
    const int latency = plugin->settle (latencyTimeoutMs);

    // The plug-in also renders latency frames of silence after the input, and
    // its first latency output frames are dropped: the output lines up.
    juce::AudioBuffer<float> frames (input.numChannels(), options.blockSize);
    host::Correlation inputCorrelation, outputCorrelation;
    juce::int64 nonFinite = 0;
    auto readResult = juce::Result::ok();
    auto written = juce::Result::ok();

    plugin->stream (
        input.length() + latency, options.varyBlockSize,
        [&] (juce::AudioBuffer<float>& block, juce::int64 pos) {
            const int n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) block.getNumSamples(), input.length() - pos);
            if (n == 0 || readResult.failed())
                return;
            readResult = input.read (frames, n);
            if (readResult.failed())
                return;
            nonFinite += silenceNonFinite (frames, n);
            fitChannels (frames, n, block, inputSet.size());
            juce::AudioBuffer<float> fed (block.getArrayOfWritePointers(), inputSet.size(), n);
            inputCorrelation.add (fed, 0, n);
        },
        [&] (const juce::AudioBuffer<float>& block, juce::int64 pos) {
            const int skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) block.getNumSamples(), latency - pos);
            const int n = block.getNumSamples() - skip;
            if (n == 0)
                return;
            outputCorrelation.add (block, skip, n);
            if (written.wasOk())
                written = output.write (block, skip, n);
        });

    if (readResult.failed())
        return fail (readResult.getErrorMessage(), 1);
    if (written.failed())
        return fail (written.getErrorMessage(), 1);
    if (const auto result = output.finish(); result.failed())
        return fail (result.getErrorMessage(), 1);

    const auto& desc = plugin->description();
    juce::StringArray report;
    report.add ("plug-in:     " + desc.name + " " + desc.version + " by " + desc.manufacturerName);
    report.add ("input:       " + (input.isFile() ? host::shown (options.input) : juce::String ("generated test signal"))
                + ", " + juce::String (input.length()) + " samples, " + juce::String (sampleRate) + " Hz, "
                + (inputSet.size() == 1 ? "mono" : "stereo"));
    if (nonFinite > 0)
        report.add ("             " + juce::String (nonFinite) + " non-finite samples, played as silence");
    report.add ("settings:    " + (options.settings.isEmpty() ? juce::String ("defaults") : options.settings.joinIntoString (", ")));
    report.add ("latency:     " + juce::String (latency) + " samples (compensated)");
    report.add ("correlation: input " + juce::String (inputCorrelation.value(), 4) + ", output "
                + juce::String (outputCorrelation.value(), 4));
    report.add ("output:      " + host::shown (options.output));
    for (const auto& line : report)
        say (reportStream, line);
    return 0;
}

// The arguments after the program's name. On Windows, main() gets them in the
// ANSI code page, which cannot spell every path: there they are taken from the
// wide (UTF-16) command line instead.
std::optional<CommandLine> arguments (int argc, char* argv[])
{
#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;
    auto** wide = CommandLineToArgvW (GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::nullopt;
    CommandLine args (wide + std::min (count, 1), wide + count);
    LocalFree (wide);
    return args;
#else
    return CommandLine (argv + std::min (argc, 1), argv + argc);
#endif
}
} // namespace

int main (int argc, char* argv[])
{
#if ! JUCE_WINDOWS
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG instead
    // of ending the process: the render fails as on a full disk, reported,
    // with its temporary file removed.
    std::signal (SIGXFSZ, SIG_IGN);
#endif

    // JUCE's hosting runs on a message thread: this one.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto commandLine = arguments (argc, argv);
    if (! commandLine.has_value())
        return fail ("cannot read the command line", 2);
    const auto& args = *commandLine;

    if (std::any_of (args.begin(), args.end(), [] (const auto& arg) { return textOf (arg) == "--help"; }))
    {
        std::cout << usage;
        return 0;
    }

    Options options;
    if (const auto problem = parseArguments (args, options); problem.isNotEmpty())
    {
        say (std::cerr, "tovin-host: " + problem);
        std::cerr << usage;
        return 2;
    }

    return run (options);
}
