// The command-line renderer run as a user runs it, on WAV files written here,
// honest or not: each run ends with correct output or a non-zero exit and
// one clear line, never a crash.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// How a test WAV file is laid out, and what its samples are.
struct WavSpec
{
    int formatTag = 3; // 1 integer PCM, 3 float
    int channels = 2;
    juce::uint32 sampleRate = 48000;
    int bits = 32;
    juce::int64 frames = 1000;
    std::optional<juce::uint32> claimedDataBytes; // what the header says, when it lies
    std::function<double (juce::int64 frame, int channel)> sample = [] (juce::int64 frame, int channel) {
        return 0.25 * std::sin (0.05 * (double) frame + channel);
    };
};

void writeWav (const juce::File& file, const WavSpec& spec)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto bytesPerFrame = (juce::uint32) (spec.channels * spec.bits / 8);
    const auto dataBytes = spec.claimedDataBytes.value_or ((juce::uint32) spec.frames * bytesPerFrame);

    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) spec.formatTag);
    out.writeShort ((short) spec.channels);
    out.writeInt ((int) spec.sampleRate);
    out.writeInt ((int) (spec.sampleRate * bytesPerFrame));
    out.writeShort ((short) bytesPerFrame);
    out.writeShort ((short) spec.bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);

    for (juce::int64 i = 0; i < spec.frames; ++i)
        for (int ch = 0; ch < spec.channels; ++ch)
        {
            const double v = spec.sample (i, ch);
            if (spec.formatTag == 3 && spec.bits == 64)
                out.writeDouble (v);
            else if (spec.formatTag == 3)
                out.writeFloat ((float) v);
            else if (spec.bits == 8)
                out.writeByte ((char) (juce::uint8) juce::jlimit (0, 255, 128 + juce::roundToInt (v * 127.0)));
            else if (spec.bits == 16)
                out.writeShort ((short) juce::roundToInt (v * 32767.0));
            else
                jassertfalse;
        }
}

struct Run
{
    bool exited = false; // false: killed by a signal
    int exitCode = -1;
    std::string out, err;
    long peakKilobytes = 0;

};

// Runs the tool in a child process; its output goes to files in dir. The
// child's own peak resident memory comes back with its exit status.
Run runTool (const std::vector<std::string>& args, const juce::File& dir)
{
    std::vector<std::string> words { TOVIN_HOST_TOOL };
    words.insert (words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    const auto outPath = dir.getChildFile ("stdout.txt").getFullPathName().toStdString();
    const auto errPath = dir.getChildFile ("stderr.txt").getFullPathName().toStdString();

    const pid_t pid = fork();
    if (pid == 0)
    {
        const int out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2 (out, 1);
        ::dup2 (err, 2);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    Run run;
    int status = 0;
    rusage usage {};
    if (pid < 0 || ::wait4 (pid, &status, 0, &usage) != pid)
        return run;

    run.exited = WIFEXITED (status);
    run.exitCode = run.exited ? WEXITSTATUS (status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    run.out = juce::File (outPath).loadFileAsString().toStdString();
    run.err = juce::File (errPath).loadFileAsString().toStdString();
    return run;
}

// The lines of the tool's own messages on standard error.
std::vector<std::string> messages (const Run& run)
{
    std::vector<std::string> lines;
    for (const auto& line : juce::StringArray::fromLines (juce::String (run.err)))
        if (line.startsWith ("tovin-host: "))
            lines.push_back (line.toStdString());
    return lines;
}

struct Rendered
{
    juce::int64 frames = -1;
    int channels = 0;
    bool finite = true;
};

Rendered readOutput (const juce::File& file)
{
    Rendered r;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return r;

    r.frames = reader->lengthInSamples;
    r.channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (r.channels, (int) r.frames);
    reader->read (&buffer, 0, (int) r.frames, 0, true, true);
    for (int ch = 0; ch < r.channels; ++ch)
        for (int i = 0; i < (int) r.frames; ++i)
            r.finite = r.finite && std::isfinite (buffer.getSample (ch, i));
    return r;
}

struct RendererCase
{
    const char* name;
    std::optional<WavSpec> input; // none: the generated test signal
    std::vector<std::string> settings;
    int exitCode;
    const char* says;        // in the one error line, or in the report
    juce::int64 frames = 0;  // output frames when the render succeeds
};

void PrintTo (const RendererCase& c, std::ostream* os)
{
    *os << c.name;
}

WavSpec with (std::function<void (WavSpec&)> change)
{
    WavSpec spec;
    change (spec);
    return spec;
}

const std::vector<RendererCase> rendererCases = {
    { "HeaderClaimsFourGigabytes", with ([] (auto& s) { s.claimedDataBytes = 0xffffffffu; }), {}, 0, "holds 1000", 1000 },
    { "HeaderClaimsFortyMegabytes", with ([] (auto& s) { s.claimedDataBytes = 40000000u; }), {}, 0, "holds 1000", 1000 },
    { "Empty", with ([] (auto& s) { s.frames = 0; }), {}, 1, "holds no audio" },
    { "OneSample", with ([] (auto& s) { s.frames = 1; }), {}, 0, "1 samples", 1 },
    { "EightBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 8; }), {}, 0, "1000 samples", 1000 },
    { "SixtyFourBitFloat", with ([] (auto& s) { s.bits = 64; }), {}, 1, "64-bit" },
    { "EightChannels", with ([] (auto& s) { s.channels = 8; }), {}, 1, "8 channels" },
    { "OneHertz", with ([] (auto& s) { s.sampleRate = 1; }), {}, 1, "1 Hz" },
    { "TwoGigahertz", with ([] (auto& s) { s.sampleRate = 2000000000u; }), {}, 1, "2000000000 Hz" },
    { "OneHertzWithRate", with ([] (auto& s) { s.sampleRate = 1; }), { "--rate", "44100" }, 0, "44100 Hz", 1000 },
    { "NonFiniteSamples",
      with ([] (auto& s) {
          s.sample = [] (juce::int64 i, int) {
              return i % 10 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                 : (i % 10 == 1 ? std::numeric_limits<double>::infinity() : 0.1);
          };
      }),
      {}, 0, "400 non-finite samples", 1000 },
    { "HugeSamples",
      with ([] (auto& s) {
          s.sample = [] (juce::int64 i, int ch) { return (i + ch) % 2 == 0 ? 3.4e38 : -3.4e38; };
      }),
      { "--set", "Output=+6", "--set", "Width=180" }, 0, "1000 samples", 1000 },
    { "WidthWithoutANumber", std::nullopt, { "--set", "Width=abc" }, 2, "Width takes a number, from 0\xc2\xb0 to 180\xc2\xb0" },
    { "QualityNamingNoChoice", std::nullopt, { "--set", "Linear phase quality=maybe" }, 2,
      "Linear phase quality takes \"Low latency\" or \"High\"" },
    { "SwitchNamingNoChoice", std::nullopt, { "--set", "Split=1" }, 2, "Split takes \"Off\" or \"On\"" },
    { "ChoicesInAnyCase", WavSpec(), { "--set", "Split=on", "--set", "Linear phase quality=HIGH" }, 0, "1000 samples", 1000 },
    { "OutputInAMissingFolder", WavSpec(), { "--out", "missing/out.wav" }, 1, "no such folder" },
    { "OutputIsAFolder", WavSpec(), { "--out", "." }, 1, "it is a folder" },
};

class Renderer : public testing::TestWithParam<RendererCase>
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    juce::TemporaryFile folder;
};
} // namespace

TEST_P (Renderer, GivesCorrectOutputOrOneClearErrorNeverACrash)
{
    const auto& c = GetParam();
    const auto dir = folder.getFile();
    const auto in = dir.getChildFile ("in.wav");
    const auto out = dir.getChildFile ("out.wav");

    std::vector<std::string> args { "--out", out.getFullPathName().toStdString() };
    if (c.input.has_value())
    {
        writeWav (in, *c.input);
        args.insert (args.end(), { "--in", in.getFullPathName().toStdString() });
    }
    for (const auto& s : c.settings)
        args.push_back (s == "missing/out.wav" || s == "." ? dir.getChildFile (s).getFullPathName().toStdString() : s);

    const auto run = runTool (args, dir);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, c.exitCode) << run.out << run.err;

    if (c.exitCode != 0)
    {
        const auto lines = messages (run);
        ASSERT_EQ (lines.size(), 1u) << run.err;
        EXPECT_NE (lines[0].find (c.says), std::string::npos) << lines[0];
        EXPECT_FALSE (out.exists()) << "nothing is written when the run fails";
        return;
    }

    EXPECT_NE ((run.out + run.err).find (c.says), std::string::npos) << run.out << run.err;
    EXPECT_EQ (run.err.find ("nan"), std::string::npos);
    EXPECT_EQ (run.out.find ("nan"), std::string::npos) << run.out;
    const auto rendered = readOutput (out);
    EXPECT_EQ (rendered.frames, c.frames);
    EXPECT_EQ (rendered.channels, 2);
    EXPECT_TRUE (rendered.finite);
}

INSTANTIATE_TEST_SUITE_P (Tool, Renderer, testing::ValuesIn (rendererCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A long input takes no more memory than a short one: the render streams.
TEST (Renderer, MemoryDoesNotGrowWithTheInputsLength)
{
    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_TRUE (dir.createDirectory());

    const auto peakFor = [&] (juce::int64 frames) {
        const auto in = dir.getChildFile ("in.wav");
        writeWav (in, with ([frames] (auto& s) { s.formatTag = 1; s.bits = 16; s.frames = frames; }));
        const auto run = runTool ({ "--in", in.getFullPathName().toStdString(), "--out",
                                    dir.getChildFile ("out.wav").getFullPathName().toStdString() },
                                  dir);
        EXPECT_TRUE (run.exited && run.exitCode == 0) << run.err;
        return run.peakKilobytes;
    };

    const long oneSecond = peakFor (48000);
    const long ninetySeconds = peakFor (90 * 48000);
    // Held whole, the longer input would take about 100 MB more (its samples
    // as float in and out); streamed, the two runs differ by noise.
    EXPECT_LT (ninetySeconds, oneSecond + 24 * 1024) << "one second: " << oneSecond << " kB, ninety: " << ninetySeconds << " kB";
    dir.deleteRecursively();
}
