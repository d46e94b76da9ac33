// tovin-host: renders a WAV file (or a generated test signal) through the
// Tovin VST3 plug-in, block by block, and reports the latency and the
// left/right correlation.
#include "host/PluginHost.h"
#include "host/WavStream.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <optional>
#include <utility>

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
it where a home folder is meant).
The input is rendered block by block, so memory does not grow with its length.
Every error is one line on standard error (control characters in a name
shown escaped, as \n or \x1b) and a non-zero exit status: 2 for the
arguments and --set texts, 1 for the plug-in and the files. Errors:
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
  - an output that is not a new or a regular file (a folder, a pipe, a
    terminal, a device), that is the input file however its path spells it
    (through a hard link, a linked folder or a symbolic link), or that cannot
    be written (a full disk, a file-size limit, a folder where no temporary
    file can be made): every write, the final flush and the close are
    checked. The output is written to a temporary file beside it
    (.tovin-host-<hex>.tmp) and replaced only once the render has succeeded;
    on failure, or when SIGINT, SIGTERM, SIGHUP or SIGQUIT (on Windows
    Ctrl+C, Ctrl+Break or closing the console) ends the render, the
    temporary file is removed;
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

bool usableRate (double hz)
{
    return hz >= lowestRate && hz <= highestRate;
}

// A path from the command line, taken as given, a relative one from the
// working folder. juce::File reads a leading "~" or "~name" as a home folder;
// here it is a name like any other (the shell expands it where it is meant),
// so such a path is given the "./" that keeps it relative.
juce::File pathFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path.startsWithChar ('~') ? "./" + path : path);
}

// Fills options from the arguments; returns what is wrong, or an empty string.
juce::String parseArguments (const juce::StringArray& args, Options& options)
{
    const juce::StringArray valueOptions { "--plugin", "--set", "--in", "--out", "--rate", "--block" };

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
                options.plugin = pathFromArgument (value);
            else if (arg == "--set")
                options.settings.add (value);
            else if (arg == "--in")
                options.input = pathFromArgument (value);
            else if (arg == "--out")
                options.output = pathFromArgument (value);
            else if (arg == "--rate")
            {
                options.sampleRate = value.getDoubleValue();
                if (! value.containsOnly ("0123456789.") || ! usableRate (options.sampleRate))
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

// The input, block by block: a WAV file or the generated test signal.
class Input
{
public:
    juce::Result open (const Options& options)
    {
        if (options.input == juce::File())
        {
            generated = host::makeTestSignal (options.sampleRate > 0.0 ? options.sampleRate : 48000.0, generatedSeconds);
            return juce::Result::ok();
        }

        fromFile = true;
        const auto result = file.open (options.input);
        if (result.failed())
            return result;

        const auto name = options.input.getFullPathName();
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

// A line as a terminal shows it: control characters (a newline or an escape
// in a file name, say) written as escapes, so that one message stays one line
// and cannot move the cursor or change the colours.
juce::String printable (const juce::String& line)
{
    constexpr std::pair<juce::juce_wchar, const char*> named[] = { { '\n', "\\n" }, { '\r', "\\r" }, { '\t', "\\t" } };
    juce::String shown;
    for (auto p = line.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto* escape = std::find_if (std::begin (named), std::end (named), [c] (const auto& n) { return n.first == c; });
        if (escape != std::end (named))
            shown += escape->second;
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            shown += "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            shown += c;
    }
    return shown;
}

// Every line the tool prints goes through here.
void say (std::ostream& stream, const juce::String& line)
{
    stream << printable (line) << "\n";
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
        return fail ("cannot write " + options.output.getFullPathName() + ": it is the same file as the input", 1);

    host::WavWriter output;
    if (const auto result = output.open (options.output, sampleRate, 2, input.length()); result.failed())
        return fail (result.getErrorMessage(), 1);

    if (input.claimedLength() > input.length())
        say (std::cerr, "tovin-host: warning: the header of " + options.input.getFullPathName() + " claims "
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
    report.add ("input:       " + (input.isFile() ? options.input.getFullPathName() : juce::String ("generated test signal"))
                + ", " + juce::String (input.length()) + " samples, " + juce::String (sampleRate) + " Hz, "
                + (inputSet.size() == 1 ? "mono" : "stereo"));
    if (nonFinite > 0)
        report.add ("             " + juce::String (nonFinite) + " non-finite samples, played as silence");
    report.add ("settings:    " + (options.settings.isEmpty() ? juce::String ("defaults") : options.settings.joinIntoString (", ")));
    report.add ("latency:     " + juce::String (latency) + " samples (compensated)");
    report.add ("correlation: input " + juce::String (inputCorrelation.value(), 4) + ", output "
                + juce::String (outputCorrelation.value(), 4));
    report.add ("output:      " + options.output.getFullPathName());
    for (const auto& line : report)
        say (std::cout, line);
    return 0;
}

// The arguments after the program's name. On Windows, main() gets them in the
// ANSI code page, which cannot spell every path: there they are taken from the
// wide (UTF-16) command line instead.
std::optional<juce::StringArray> arguments (int argc, char* argv[])
{
#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;
    auto** wide = CommandLineToArgvW (GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::nullopt;
    juce::StringArray args (wide + 1, count - 1);
    LocalFree (wide);
    return args;
#else
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));
    return args;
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

    if (args.contains ("--help"))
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
