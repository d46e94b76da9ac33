// The command-line renderer run as a user runs it, on WAV files written here,
// honest or not: each run ends with correct output or a non-zero exit and
// one clear line, never a crash.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// A chunk of a test WAV file, honest or not.
struct Chunk
{
    std::string id;
    std::string body;
    std::optional<juce::uint32> claimedSize; // what the chunk says, when it lies
};

// How a test WAV file is laid out, and what its samples are.
struct WavSpec
{
    int formatTag = 3; // 1 integer PCM, 3 float
    bool extensible = false; // WAVE_FORMAT_EXTENSIBLE naming formatTag
    int channels = 2;
    juce::uint32 sampleRate = 48000;
    int bits = 32;
    std::optional<int> blockAlign; // when the header lies about it
    juce::int64 frames = 1000;
    std::optional<juce::uint32> claimedDataBytes; // what the header says, when it lies
    std::vector<Chunk> before, after; // chunks around "data"
    juce::int64 sparseSize = 0; // when larger than what is written, the file is extended to it with a hole
    std::function<double (juce::int64 frame, int channel)> sample = [] (juce::int64 frame, int channel) {
        return 0.25 * std::sin (0.05 * (double) frame + channel);
    };
};

std::string littleEndian (juce::uint64 value, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += (char) ((value >> (8 * i)) & 0xff);
    return s;
}

// The stored bytes of one sample (integer samples of any width are stored
// left-aligned in whole bytes).
std::string storedSample (const WavSpec& spec, double v)
{
    const int bytes = (spec.bits + 7) / 8;
    if (spec.formatTag == 3 && spec.bits == 64)
    {
        juce::uint64 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        return littleEndian (bits, 8);
    }
    if (spec.formatTag == 3)
    {
        const auto f = (float) v;
        juce::uint32 bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return littleEndian (bits, 4);
    }
    if (spec.bits == 8)
        return std::string (1, (char) (juce::uint8) juce::jlimit (0, 255, 128 + juce::roundToInt (v * 127.0)));
    const double full = std::ldexp (1.0, 8 * bytes - 1) - 1.0;
    return littleEndian ((juce::uint64) (juce::int64) std::round (v * full), bytes);
}

std::string chunkBytes (const Chunk& c)
{
    auto bytes = c.id + littleEndian (c.claimedSize.value_or ((juce::uint32) c.body.size()), 4) + c.body;
    if (c.body.size() % 2 == 1)
        bytes += '\0';
    return bytes;
}

void writeWav (const juce::File& file, const WavSpec& spec)
{
    const int bytesPerFrame = spec.channels * ((spec.bits + 7) / 8);
    const auto blockAlign = (juce::uint32) spec.blockAlign.value_or (bytesPerFrame);
    const int fmtTag = spec.extensible ? 0xfffe : spec.formatTag;

    auto fmt = littleEndian ((juce::uint64) fmtTag, 2) + littleEndian ((juce::uint64) spec.channels, 2)
               + littleEndian (spec.sampleRate, 4) + littleEndian (spec.sampleRate * blockAlign, 4)
               + littleEndian (blockAlign, 2) + littleEndian ((juce::uint64) spec.bits, 2);
    if (spec.extensible)
        fmt += littleEndian (22, 2) + littleEndian ((juce::uint64) spec.bits, 2) + littleEndian (3, 4)
               + littleEndian ((juce::uint64) spec.formatTag, 2)
               + std::string ("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);

    std::string samples;
    for (juce::int64 i = 0; i < spec.frames; ++i)
        for (int ch = 0; ch < spec.channels; ++ch)
            samples += storedSample (spec, spec.sample (i, ch));

    std::string chunks = chunkBytes ({ "fmt ", fmt, {} });
    for (const auto& c : spec.before)
        chunks += chunkBytes (c);
    chunks += chunkBytes ({ "data", samples, spec.claimedDataBytes });
    for (const auto& c : spec.after)
        chunks += chunkBytes (c);

    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + chunks.size()));
        out.write ("WAVE", 4);
        out.write (chunks.data(), chunks.size());
    }
    if (spec.sparseSize > file.getSize())
    {
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) spec.sparseSize), 0);
    }
}

struct Run
{
    bool exited = false; // false: killed by a signal
    int exitCode = -1;
    int signal = 0;
    std::string out, err;
    long peakKilobytes = 0;
};

// Starts the tool in a child process; its output goes to files in dir.
// inChild runs in the child before the tool starts (async-signal-safe calls only).
pid_t startTool (const std::vector<std::string>& args, const juce::File& dir, void (*inChild)() = nullptr)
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
        if (inChild != nullptr)
            inChild();
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    return pid;
}

// Waits for the tool to end. The child's own peak resident memory comes back
// with its exit status.
Run finishTool (pid_t pid, const juce::File& dir)
{
    Run run;
    int status = 0;
    rusage usage {};
    if (pid < 0 || ::wait4 (pid, &status, 0, &usage) != pid)
        return run;

    run.exited = WIFEXITED (status);
    run.exitCode = run.exited ? WEXITSTATUS (status) : -1;
    run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    run.peakKilobytes = usage.ru_maxrss;
    run.out = dir.getChildFile ("stdout.txt").loadFileAsString().toStdString();
    run.err = dir.getChildFile ("stderr.txt").loadFileAsString().toStdString();
    return run;
}

Run runTool (const std::vector<std::string>& args, const juce::File& dir, void (*inChild)() = nullptr)
{
    return finishTool (startTool (args, dir, inChild), dir);
}

// Files in dir that neither the test (the usual names, and those it names in
// made) nor the finished tool made: temporary files left behind.
std::vector<std::string> strayFiles (const juce::File& dir, const juce::StringArray& made = {})
{
    juce::StringArray known { "in.wav", "out.wav", "plain.wav", "stdout.txt", "stderr.txt", "fifo", "device" };
    known.addArray (made);
    std::vector<std::string> stray;
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories))
        if (! known.contains (entry.getFile().getFileName()))
            stray.push_back (entry.getFile().getFileName().toStdString());
    return stray;
}

// Every name under folder (links not followed), relative to it, as bytes.
std::set<std::string> namesUnder (const juce::File& folder)
{
    const std::filesystem::path root = folder.getFullPathName().toStdString();
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (root))
        names.insert (entry.path().lexically_relative (root).native());
    return names;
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

// The WAV file at path, named by its bytes (which need not be UTF-8).
Rendered readOutput (const std::string& path)
{
    Rendered r;
    std::ifstream file (path, std::ios::binary);
    if (! file)
        return r;
    const std::string bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), true));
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

Rendered readOutput (const juce::File& file)
{
    return readOutput (file.getFullPathName().toStdString());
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

std::string nestedElements (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    return text;
}

WavSpec withChunks (std::vector<Chunk> before, std::vector<Chunk> after)
{
    WavSpec spec;
    spec.before = std::move (before);
    spec.after = std::move (after);
    return spec;
}

const Chunk nestedIxml { "iXML", nestedElements (50000), {} };
const Chunk nestedAxml { "axml", nestedElements (50000), {} };
const Chunk smplClaimingSixtyFourMegabytes { "smpl", std::string (18000, 's'), 64u << 20 };
const Chunk bextClaimingTwoGigabytes { "bext", std::string (602, 'b'), 0x80000000u };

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
    { "OutputInAMissingFolderWithANewlineInItsName", WavSpec(), { "--out", "missing\nfolder/out.wav" }, 1,
      "missing\\nfolder/out.wav: no such folder" },
    { "OutputIsAFolder", WavSpec(), { "--out", "." }, 1, "it is a folder" },
    { "OutputIsAFifo", WavSpec(), { "--out", "fifo" }, 1, "not a regular file" },
    { "OutputIsALinkToADevice", WavSpec(), { "--out", "device" }, 1, "not a regular file" },
    { "InputIsALinkToADevice", std::nullopt, { "--in", "device" }, 1, "not a regular file" },
    { "FourBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 4; }), {}, 1, "4-bit integer samples" },
    { "TwelveBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 12; }), {}, 1, "12-bit integer samples" },
    { "TwentyBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 20; }), {}, 1, "20-bit integer samples" },
    { "SixteenBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 16; }), {}, 0, "1000 samples", 1000 },
    { "TwentyFourBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 24; }), {}, 0, "1000 samples", 1000 },
    { "ThirtyTwoBitInteger", with ([] (auto& s) { s.formatTag = 1; s.bits = 32; }), {}, 0, "1000 samples", 1000 },
    { "ExtensibleTwentyFourBit", with ([] (auto& s) { s.extensible = true; s.formatTag = 1; s.bits = 24; }), {}, 0, "1000 samples", 1000 },
    { "ExtensibleFloat", with ([] (auto& s) { s.extensible = true; }), {}, 0, "1000 samples", 1000 },
    { "MonoSixteenBit", with ([] (auto& s) { s.formatTag = 1; s.bits = 16; s.channels = 1; }), {}, 0, "1000 samples", 1000 },
    { "CompressedFormat", with ([] (auto& s) { s.formatTag = 2; s.bits = 4; }), {}, 1, "WAV format 2" },
    { "ZeroChannels", with ([] (auto& s) { s.channels = 0; }), {}, 1, "0 channels" },
    { "ThirtyTwoThousandChannelsOfOneBitInASparseFile",
      with ([] (auto& s) {
          s.formatTag = 1;
          s.channels = 0x8000;
          s.bits = 1;
          s.frames = 0;
          s.claimedDataBytes = 0x40000000u;
          s.sparseSize = 0x40000100;
      }),
      {}, 1, "1-bit integer samples" },
    { "OddBlockAlignment", with ([] (auto& s) { s.formatTag = 1; s.bits = 16; s.blockAlign = 5; }), {}, 1, "5 bytes per frame" },
    { "IxmlOfFiftyThousandNestedElements", withChunks ({ nestedIxml }, {}), {}, 0, "1000 samples", 1000 },
    { "AxmlOfFiftyThousandNestedElements", withChunks ({ nestedAxml }, {}), {}, 0, "1000 samples", 1000 },
    { "SmplClaimingSixtyFourMegabytesBeforeTheSamples", withChunks ({ smplClaimingSixtyFourMegabytes }, {}), {}, 1,
      "\"smpl\" chunk claims 67108864 bytes" },
    { "SmplClaimingSixtyFourMegabytesAfterTheSamples", withChunks ({}, { smplClaimingSixtyFourMegabytes }), {}, 0,
      "1000 samples", 1000 },
    { "BextClaimingTwoGigabytesBeforeTheSamples", withChunks ({ bextClaimingTwoGigabytes }, {}), {}, 1,
      "\"bext\" chunk claims 2147483648 bytes" },
    { "BextClaimingTwoGigabytesAfterTheSamples", withChunks ({}, { bextClaimingTwoGigabytes }), {}, 0, "1000 samples", 1000 },
    { "NestedMetadataAfterTheSamples", withChunks ({}, { nestedIxml, nestedAxml }), {}, 0, "1000 samples", 1000 },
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
    // Special files are made here: a FIFO, and a link to a device (through
    // which a tool that replaced its target would replace only the link).
    const auto fifo = dir.getChildFile ("fifo");
    const auto device = dir.getChildFile ("device");
    for (const auto& s : c.settings)
    {
        if (s == "fifo")
        {
            ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
        }
        if (s == "device")
        {
            ASSERT_EQ (::symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);
        }
        const juce::StringArray inDir { "missing/out.wav", "missing\nfolder/out.wav", ".", "fifo", "device" };
        args.push_back (inDir.contains (s) ? dir.getChildFile (s).getFullPathName().toStdString() : s);
    }

    const auto run = runTool (args, dir);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_EQ (strayFiles (dir), std::vector<std::string>()) << "temporary files are removed";
    struct stat status {};
    if (::stat (fifo.getFullPathName().toRawUTF8(), &status) == 0)
    {
        EXPECT_TRUE (S_ISFIFO (status.st_mode)) << "the FIFO is left as it was";
    }
    if (::stat (device.getFullPathName().toRawUTF8(), &status) == 0)
    {
        EXPECT_TRUE (S_ISCHR (status.st_mode)) << "the link still leads to the device";
    }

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

namespace
{
// A folder of its own for each test, removed afterwards.
class RendererRun : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }

    std::string path (const char* name) const { return dir.getChildFile (name).getFullPathName().toStdString(); }

    // Writes the usual input, in.wav, and returns what it holds.
    juce::MemoryBlock writeInput() const
    {
        const auto in = dir.getChildFile ("in.wav");
        writeWav (in, WavSpec());
        juce::MemoryBlock bytes;
        EXPECT_TRUE (in.loadFileAsData (bytes));
        return bytes;
    }

    juce::TemporaryFile folder;
    const juce::File dir = folder.getFile();
};
} // namespace

// Metadata chunks are skipped unread: with them around the samples, the
// output is the same file as without them.
TEST_F (RendererRun, MetadataChunksAroundTheSamplesChangeNothing)
{
    const auto renderedBytes = [this] (const char* input, const WavSpec& spec) {
        writeWav (dir.getChildFile (input), spec);
        const auto run = runTool ({ "--in", path (input), "--out", path ("out.wav") }, dir);
        EXPECT_TRUE (run.exited && run.exitCode == 0) << run.err;
        juce::MemoryBlock bytes;
        EXPECT_TRUE (dir.getChildFile ("out.wav").loadFileAsData (bytes));
        return bytes;
    };

    const auto plain = renderedBytes ("plain.wav", WavSpec());
    const Chunk list { "LIST", "INFOISFT\x06\0\0\0tovin\0", {} };
    const auto withMetadata = renderedBytes (
        "in.wav", withChunks ({ nestedIxml, list, { "JUNK", std::string (27, '\0'), {} } }, { nestedAxml, list }));
    EXPECT_GT (plain.getSize(), 8000u);
    EXPECT_TRUE (plain == withMetadata);
}

// An output whose name takes the whole 255 bytes a file name may have is
// written: the temporary file beside it has a short name of its own.
TEST_F (RendererRun, WritesAnOutputWhoseNameIsAsLongAsNamesGo)
{
    const auto name = std::string (251, 'n') + ".wav";
    const auto out = dir.getChildFile (name);
    ASSERT_TRUE (out.create().wasOk()) << "the file system takes the name";
    writeWav (dir.getChildFile ("in.wav"), WavSpec());

    const auto run = runTool ({ "--in", path ("in.wav"), "--out", out.getFullPathName().toStdString() }, dir);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ (strayFiles (dir), std::vector<std::string> { name });
    const auto rendered = readOutput (out);
    EXPECT_EQ (rendered.frames, 1000);
    EXPECT_EQ (rendered.channels, 2);
}

namespace
{
struct LongName
{
    const char* name;
    const char* option; // the one given the long name
};

constexpr LongName longNames[] = { { "Input", "--in" }, { "Output", "--out" } };

void PrintTo (const LongName& longName, std::ostream* os)
{
    *os << longName.name;
}

class RendererLongName : public RendererRun, public testing::WithParamInterface<LongName>
{
};
} // namespace

// A file name one byte past the 255 a name may have is refused, and the line
// says why.
TEST_P (RendererLongName, IsRefusedAsTooLong)
{
    writeWav (dir.getChildFile ("in.wav"), WavSpec());
    std::vector<std::string> args { "--in", path ("in.wav"), "--out", path ("out.wav") };
    *std::next (std::find (args.begin(), args.end(), GetParam().option)) = path ((std::string (252, 'n') + ".wav").c_str());

    const auto run = runTool (args, dir);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    const auto lines = messages (run);
    ASSERT_EQ (lines.size(), 1u) << run.err;
    EXPECT_NE (lines[0].find ("its name is too long"), std::string::npos) << lines[0];
    EXPECT_FALSE (dir.getChildFile ("out.wav").exists());
    EXPECT_EQ (strayFiles (dir), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererLongName, testing::ValuesIn (longNames),
                          [] (const testing::TestParamInfo<LongName>& testCase) { return std::string (testCase.param.name); });

namespace
{
rlim_t fileSizeLimit = 0;

// Runs in the child: the limit as `ulimit -f` sets it, with SIGXFSZ at its
// default action (ending the process), whatever this process does with it.
void limitFileSize()
{
    ::signal (SIGXFSZ, SIG_DFL);
    const rlimit limit { fileSizeLimit, fileSizeLimit };
    ::setrlimit (RLIMIT_FSIZE, &limit);
}

struct SizeLimit
{
    const char* name;
    rlim_t bytes;
};

// The generated 4 s at 48 kHz renders to 1,536,044 bytes. (The limit holds
// for the tool's standard error too, so it leaves room for the message.)
constexpr SizeLimit sizeLimits[] = {
    { "InTheFirstBlock", 2000 },
    { "InTheSamples", 1490 * 1024 },
    { "OneByteShort", 1536043 },
};

void PrintTo (const SizeLimit& limit, std::ostream* os)
{
    *os << limit.name;
}

class RendererOutputLimit : public RendererRun, public testing::WithParamInterface<SizeLimit>
{
};
} // namespace

// A render that cannot write all of its output fails, and the target keeps
// what it held.
TEST_P (RendererOutputLimit, FailsAndLeavesTheTargetAsItWas)
{
    const auto out = dir.getChildFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("what it held"));

    fileSizeLimit = GetParam().bytes;
    const auto run = runTool ({ "--out", path ("out.wav") }, dir, limitFileSize);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    const auto lines = messages (run);
    ASSERT_EQ (lines.size(), 1u) << run.err;
    EXPECT_NE (lines[0].find ("cannot write"), std::string::npos) << lines[0];
    EXPECT_EQ (out.loadFileAsString(), "what it held");
    EXPECT_EQ (strayFiles (dir), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererOutputLimit, testing::ValuesIn (sizeLimits),
                          [] (const testing::TestParamInfo<SizeLimit>& testCase) { return std::string (testCase.param.name); });

namespace
{
struct EndingSignal
{
    const char* name;
    int number;
};

constexpr EndingSignal endingSignals[] = {
    { "Interrupt", SIGINT }, { "Terminate", SIGTERM }, { "Hangup", SIGHUP }, { "Quit", SIGQUIT },
};

// Runs in the child: the signals end it even when this process ignores them,
// and SIGQUIT, whose default action dumps core, leaves no core file.
void defaultSignals()
{
    for (const auto& ending : endingSignals)
        ::signal (ending.number, SIG_DFL);
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
}

void PrintTo (const EndingSignal& signal, std::ostream* os)
{
    *os << signal.name;
}

class RendererEndedBySignal : public RendererRun, public testing::WithParamInterface<EndingSignal>
{
};
} // namespace

// A render ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes its temporary
// file and ends as the signal ends a process.
TEST_P (RendererEndedBySignal, RemovesItsTemporaryFile)
{
    const auto out = dir.getChildFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("what it held"));

    // Half an hour of silence, a hole in the file.
    static constexpr juce::uint32 dataBytes = 30u * 60u * 48000u * 4u;
    writeWav (dir.getChildFile ("in.wav"), with ([] (auto& s) {
                  s.formatTag = 1;
                  s.bits = 16;
                  s.frames = 0;
                  s.claimedDataBytes = dataBytes;
                  s.sparseSize = 44 + (juce::int64) dataBytes;
              }));

    const pid_t pid = startTool ({ "--in", path ("in.wav"), "--out", path ("out.wav") }, dir, defaultSignals);
    ASSERT_GT (pid, 0);

    // Once the temporary file holds samples, the render is under way. (The
    // bound only keeps a broken tool from hanging the test.)
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 120000.0;
    bool rendering = false;
    while (! rendering && juce::Time::getMillisecondCounterHiRes() < giveUpAt && ::waitpid (pid, nullptr, WNOHANG) == 0)
    {
        for (const auto& name : strayFiles (dir))
            rendering = rendering || dir.getChildFile (name).getSize() > 65536;
        juce::Thread::sleep (2);
    }

    ::kill (pid, GetParam().number);
    const auto run = finishTool (pid, dir);
    ASSERT_TRUE (rendering) << run.err;
    EXPECT_FALSE (run.exited) << run.out << run.err;
    EXPECT_EQ (run.signal, GetParam().number);
    EXPECT_EQ (strayFiles (dir), std::vector<std::string>());
    EXPECT_EQ (out.loadFileAsString(), "what it held");
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererEndedBySignal, testing::ValuesIn (endingSignals),
                          [] (const testing::TestParamInfo<EndingSignal>& testCase) { return std::string (testCase.param.name); });

namespace
{
struct SetText
{
    const char* name;
    const char* assignment;
    int exitCode;
    const char* says; // the line --list prints, or in the one error line
};

constexpr SetText setTexts[] = {
    { "WidthOverflowingExponent", "Width=1e40", 2, "Width takes a number" },
    { "WidthTwoNumbers", "Width=5=6", 2, "Width takes a number" },
    { "WidthInfinity", "Width=inf", 2, "Width takes a number" },
    { "WidthAboveRange", "Width=200", 0, "Width = 180\xc2\xb0" },
    { "WidthExponent", "Width=1.2e2", 0, "Width = 120\xc2\xb0" },
    { "RangeLowNegative", "Range low=-100", 0, "Range low = 20 Hz" },
    { "RangeLowTiny", "Range low=1e-50", 0, "Range low = 20 Hz" },
    { "RangeHighUpperCaseK", "Range high=1.2 KHz", 2, "Range high takes a number" },
    { "CrossoverKiloSuffix", "Crossover 2=2.5k", 0, "Crossover 2 = 2.5 kHz" },
    { "OutputWithUnit", "Output=-3,5 dB", 0, "Output = -3.5 dB" },
    { "OutputTrailingWord", "Output=-3 dB louder", 2, "Output takes a number" },
};

void PrintTo (const SetText& text, std::ostream* os)
{
    *os << text.name;
}

class RendererSetText : public RendererRun, public testing::WithParamInterface<SetText>
{
};
} // namespace

// --set takes one number, with the parameter's unit, or refuses the text.
TEST_P (RendererSetText, SetsOneNumberOrRefusesTheText)
{
    const auto& c = GetParam();
    const auto run = runTool ({ "--set", c.assignment, "--list" }, dir);
    ASSERT_TRUE (run.exited) << run.err;
    EXPECT_EQ (run.exitCode, c.exitCode) << run.out << run.err;

    if (c.exitCode == 0)
    {
        EXPECT_NE (run.out.find (std::string (c.says) + "\n"), std::string::npos) << run.out;
        return;
    }
    const auto lines = messages (run);
    ASSERT_EQ (lines.size(), 1u) << run.err;
    EXPECT_NE (lines[0].find (c.says), std::string::npos) << lines[0];
    EXPECT_TRUE (run.out.empty()) << run.out;
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererSetText, testing::ValuesIn (setTexts),
                          [] (const testing::TestParamInfo<SetText>& testCase) { return std::string (testCase.param.name); });

namespace
{
// A link the test makes in its folder.
struct Link
{
    const char* name;
    const char* target;
    bool hard; // false: a symbolic link, holding target as written
};

struct SameFile
{
    const char* name;
    std::optional<Link> link;
    const char* in;
    const char* out;
    bool refused; // false: the output is written, the input untouched
};

constexpr SameFile sameFiles[] = {
    { "SamePath", std::nullopt, "in.wav", "in.wav", true },
    { "HardLinkToTheInput", Link { "hard.wav", "in.wav", true }, "in.wav", "hard.wav", true },
    { "InputThroughALinkedFolder", Link { "linked", ".", false }, "in.wav", "linked/in.wav", true },
    { "OutputIsTheFileTheInputLinksTo", Link { "link.wav", "in.wav", false }, "link.wav", "in.wav", true },
    { "LinkToTheInput", Link { "link.wav", "in.wav", false }, "in.wav", "link.wav", true },
    { "LinkBesideTheInput", Link { "link.wav", "out.wav", false }, "in.wav", "link.wav", false },
};

void PrintTo (const SameFile& sameFile, std::ostream* os)
{
    *os << sameFile.name;
}

class RendererSameFile : public RendererRun, public testing::WithParamInterface<SameFile>
{
};
} // namespace

// An output that is the input file, however its path spells it, is refused
// and the input kept; a symbolic link is written through and kept.
TEST_P (RendererSameFile, NeverReplacesTheInput)
{
    const auto& c = GetParam();
    const auto in = dir.getChildFile ("in.wav");
    const auto original = writeInput();
    juce::StringArray made;
    if (const auto& link = c.link)
    {
        const auto name = path (link->name);
        ASSERT_EQ (link->hard ? ::link (path (link->target).c_str(), name.c_str()) : ::symlink (link->target, name.c_str()), 0);
        made.add (link->name);
    }

    const auto run = runTool ({ "--in", path (c.in), "--out", path (c.out) }, dir);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    juce::MemoryBlock kept;
    EXPECT_TRUE (in.loadFileAsData (kept) && kept == original) << "the input is untouched";
    EXPECT_EQ (strayFiles (dir, made), std::vector<std::string>());

    if (c.refused)
    {
        EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
        const auto lines = messages (run);
        ASSERT_EQ (lines.size(), 1u) << run.err;
        EXPECT_NE (lines[0].find ("it is the same file as the input"), std::string::npos) << lines[0];
        return;
    }
    EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    struct stat status {};
    ASSERT_EQ (::lstat (path (c.out).c_str(), &status), 0);
    EXPECT_TRUE (S_ISLNK (status.st_mode)) << "the link is kept";
    EXPECT_EQ (readOutput (dir.getChildFile (c.out)).frames, 1000) << "the file it leads to holds the render";
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererSameFile, testing::ValuesIn (sameFiles),
                          [] (const testing::TestParamInfo<SameFile>& testCase) { return std::string (testCase.param.name); });

namespace
{
struct ReplacedMode
{
    const char* name;
    std::optional<mode_t> before; // the target's; none: there is no target yet
    bool throughLink;             // the output is a symbolic link to the target
    mode_t after;                 // the target's, written
    std::optional<uid_t> owner = std::nullopt; // the target's owner and group, kept (root only)
};

constexpr uid_t nobody = 65534;

constexpr ReplacedMode replacedModes[] = {
    { "NewFile", std::nullopt, false, 0644 },
    { "PrivateFile", 0600, false, 0600 },
    { "GroupWritableFile", 0660, false, 0660 },
    { "LinkToAPrivateFile", 0600, true, 0600 },
    { "DanglingLink", std::nullopt, true, 0644 },
    { "PrivateFileOfNobody", 0600, false, 0600, nobody },
    { "LinkToAPrivateFileOfNobody", 0600, true, 0600, nobody },
};

void PrintTo (const ReplacedMode& mode, std::ostream* os)
{
    *os << mode.name;
}

// A mode's permission bits in octal, as chmod takes them.
std::string octal (mode_t mode)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%04o", (unsigned) (mode & 07777));
    return text;
}

// Runs in the child: the usual mask, under which a new file gets 0644.
void usualMask()
{
    ::umask (022);
}

class RendererReplacedMode : public RendererRun, public testing::WithParamInterface<ReplacedMode>
{
};
} // namespace

// The output replaces the file it names, through a symbolic link the file the
// link leads to (or, for a dangling link, would lead to), and the link stays.
// The replacement gets the permissions of the file it replaces, and as root
// its owner and group: a private file stays private and its owner's. A new
// one gets the default permissions.
TEST_P (RendererReplacedMode, KeepsThePermissionsOfTheFileItReplaces)
{
    const auto& c = GetParam();
    if (c.owner.has_value() && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner takes root";
    writeWav (dir.getChildFile ("in.wav"), WavSpec());
    const auto target = dir.getChildFile (c.throughLink ? "held.wav" : "out.wav");
    const auto targetPath = target.getFullPathName().toStdString();
    if (c.before.has_value())
    {
        ASSERT_TRUE (target.replaceWithText ("what it held"));
        ASSERT_EQ (::chmod (targetPath.c_str(), *c.before), 0);
    }
    if (c.owner.has_value())
    {
        ASSERT_EQ (::chown (targetPath.c_str(), *c.owner, (gid_t) *c.owner), 0);
    }
    if (c.throughLink)
    {
        ASSERT_EQ (::symlink ("held.wav", path ("out.wav").c_str()), 0);
    }

    const auto run = runTool ({ "--in", path ("in.wav"), "--out", path ("out.wav") }, dir, usualMask);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    struct stat status {};
    ASSERT_EQ (::lstat (path ("out.wav").c_str(), &status), 0);
    EXPECT_EQ (S_ISLNK (status.st_mode), c.throughLink) << "a link is kept, a file replaced";
    ASSERT_EQ (::lstat (targetPath.c_str(), &status), 0);
    EXPECT_TRUE (S_ISREG (status.st_mode));
    EXPECT_EQ (octal (status.st_mode), octal (c.after));
    if (c.owner.has_value())
    {
        EXPECT_EQ (status.st_uid, *c.owner);
        EXPECT_EQ (status.st_gid, (gid_t) *c.owner);
    }
    EXPECT_EQ (readOutput (target).frames, 1000);
    EXPECT_EQ (strayFiles (dir, { "held.wav" }), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererReplacedMode, testing::ValuesIn (replacedModes),
                          [] (const testing::TestParamInfo<ReplacedMode>& testCase) { return std::string (testCase.param.name); });

namespace
{
// An output that is the tool's own standard output, named through links the
// test makes as /dev/stdout is made: fd.wav -> /proc/self/fd/1, and
// stdout.wav -> fd.wav (its own links: a tool that replaced its links would
// replace only those), or /dev/stdout itself.
struct StandardOutput
{
    const char* name;
    const char* out;      // fd.wav, stdout.wav or /dev/stdout
    const char* openedOn; // the file standard output is opened on, read and write; none: a pipe
    int exitCode;
    const char* says;     // in the one error line
};

constexpr StandardOutput standardOutputs[] = {
    { "LinkIntoProcSelfFdOnAFile", "fd.wav", "mix.wav", 0, "" },
    { "ChainOfLinksIntoProcSelfFdOnAFile", "stdout.wav", "mix.wav", 0, "" },
    { "DevStdoutOnAFile", "/dev/stdout", "mix.wav", 0, "" },
    { "LinkIntoProcSelfFdOnTheInput", "fd.wav", "in.wav", 1, "it is the same file as the input" },
    { "ChainOfLinksIntoProcSelfFdOnTheInput", "stdout.wav", "in.wav", 1, "it is the same file as the input" },
    { "ChainOfLinksIntoProcSelfFdOnAPipe", "stdout.wav", nullptr, 1, "not a regular file" },
};

void PrintTo (const StandardOutput& standardOutput, std::ostream* os)
{
    *os << standardOutput.name;
}

std::string standardOutputFile;

// Runs in the child: standard output opened on standardOutputFile read and
// write, as `1<>file` does, or when that is empty on a pipe (whose reading end
// the tool holds too).
void openStandardOutput()
{
    int ends[2] {};
    const int descriptor = standardOutputFile.empty() ? (::pipe (ends) == 0 ? ends[1] : -1)
                                                      : ::open (standardOutputFile.c_str(), O_RDWR);
    if (descriptor < 0 || ::dup2 (descriptor, 1) < 0)
        ::_exit (126);
}

class RendererStandardOutput : public RendererRun, public testing::WithParamInterface<StandardOutput>
{
};
} // namespace

// Standard output as the output is written through to the file it is opened
// on, replacing that file, and the links stay as they are; the report goes to
// standard error, so that the file holds the WAV alone. A pipe, or the input
// itself, is refused with the input kept.
TEST_P (RendererStandardOutput, WritesThroughToTheFileOrRefuses)
{
    const auto& c = GetParam();
    const auto in = dir.getChildFile ("in.wav");
    const auto original = writeInput();
    const auto mix = dir.getChildFile ("mix.wav");
    ASSERT_TRUE (mix.create().wasOk());
    const std::pair<const char*, const char*> links[] = { { "fd.wav", "/proc/self/fd/1" }, { "stdout.wav", "fd.wav" } };
    for (const auto& [name, target] : links)
    {
        ASSERT_EQ (::symlink (target, path (name).c_str()), 0);
    }

    standardOutputFile = c.openedOn != nullptr ? path (c.openedOn) : std::string();
    const auto run = runTool ({ "--in", path ("in.wav"), "--out", path (c.out) }, dir, openStandardOutput);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
    juce::MemoryBlock kept;
    EXPECT_TRUE (in.loadFileAsData (kept) && kept == original) << "the input is untouched";
    EXPECT_EQ (strayFiles (dir, { "mix.wav", "fd.wav", "stdout.wav" }), std::vector<std::string>());
    for (const auto& [name, target] : links)
    {
        struct stat status {};
        ASSERT_EQ (::lstat (path (name).c_str(), &status), 0);
        EXPECT_TRUE (S_ISLNK (status.st_mode)) << name << " is kept";
    }

    if (c.exitCode != 0)
    {
        const auto lines = messages (run);
        ASSERT_EQ (lines.size(), 1u) << run.err;
        EXPECT_NE (lines[0].find (c.says), std::string::npos) << lines[0];
        EXPECT_EQ (mix.getSize(), 0) << "nothing is written";
        return;
    }
    EXPECT_EQ (readOutput (mix).frames, 1000);
    EXPECT_EQ (mix.getSize(), 44 + 1000 * 2 * (juce::int64) sizeof (float)) << "the WAV is the whole file";
    EXPECT_NE (run.err.find ("\noutput:      " + path (c.out) + "\n"), std::string::npos) << "the report is on standard error\n"
                                                                                      << run.err;
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererStandardOutput, testing::ValuesIn (standardOutputs),
                          [] (const testing::TestParamInfo<StandardOutput>& testCase) { return std::string (testCase.param.name); });

namespace
{
// Runs in the child: a tool started as root runs as nobody instead, to whom
// folder permissions apply.
void withoutRoot()
{
    if (::geteuid() == 0 && (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (nobody) != 0))
        ::_exit (126);
}
} // namespace

namespace
{
// A writable output, in a folder of the given mode, that the tool (as
// nobody where it is started as root) cannot replace; the line gives the
// cause, in which {folder} stands for the folder's path.
struct RefusedReplacement
{
    const char* name;
    mode_t folderMode;
    const char* line;
    bool needsRoot; // the output must belong to another user than the tool's
};

const RefusedReplacement refusedReplacements[] = {
    // No temporary file can be made in the folder.
    { "FolderWhereNoFileCanBeMade", 0555, "cannot make a temporary file in {folder}: Permission denied", false },
    // The temporary file may not be renamed over another owner's file in a sticky folder.
    { "OtherOwnersFileInAStickyFolder", 01777, "cannot put the finished file in place: Operation not permitted", true },
};

class RendererRefusedReplacement : public RendererRun, public testing::WithParamInterface<RefusedReplacement>
{
};
} // namespace

// The output is refused with one line that gives the cause; it keeps what it
// held, and no temporary file is left beside it.
TEST_P (RendererRefusedReplacement, SaysWhyAndLeavesTheOutputAsItWas)
{
    const auto& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "a file of another owner than the tool's takes root";
    writeWav (dir.getChildFile ("in.wav"), WavSpec());
    const auto parent = dir.getChildFile ("folder");
    const auto out = parent.getChildFile ("out.wav");
    ASSERT_TRUE (parent.createDirectory());
    ASSERT_TRUE (out.replaceWithText ("what it held"));
    const std::pair<juce::File, mode_t> modes[] = { { dir, 0755 }, { dir.getChildFile ("in.wav"), 0644 }, { out, 0666 },
                                                     { parent, c.folderMode } };
    for (const auto& [file, mode] : modes)
    {
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
    }

    const auto run = runTool ({ "--in", path ("in.wav"), "--out", out.getFullPathName().toStdString() }, dir, withoutRoot);
    ::chmod (parent.getFullPathName().toRawUTF8(), 0755);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, 1) << run.out << run.err;
    const auto lines = messages (run);
    ASSERT_EQ (lines.size(), 1u) << run.err;
    const auto expected = juce::String (c.line).replace ("{folder}", parent.getFullPathName()).toStdString();
    EXPECT_NE (lines[0].find (expected), std::string::npos) << lines[0];
    EXPECT_EQ (out.loadFileAsString(), "what it held");
    EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererRefusedReplacement, testing::ValuesIn (refusedReplacements),
                          [] (const testing::TestParamInfo<RefusedReplacement>& testCase) { return std::string (testCase.param.name); });

namespace
{
// A path given to one option, relative to the working folder, as bytes. When
// the run is to succeed, the test puts what the path names where the system
// finds it: the input, a link to the built plug-in, or the folder the output
// lands in.
struct LiteralPath
{
    const char* name;
    const char* option;
    const char* given;
    std::optional<Link> link = std::nullopt; // made first, with the folder it leads to
    const char* at = nullptr;   // where the system finds what given names; none: at given
    const char* held = nullptr; // a file there before the run, to be kept as it was
    int exitCode = 0;
    const char* says = "";      // in the report, or in the one error line
};

constexpr LiteralPath literalPaths[] = {
    { "OutputUnderAFolderNamedTildeRoot", "--out", "~root/tovin-renderer-test/out.wav" },
    { "OutputUnderAFolderNamedTilde", "--out", "~/out.wav" },
    { "InputUnderAFolderNamedTildeRoot", "--in", "~root/tovin-renderer-test/in.wav" },
    { "PluginUnderAFolderNamedTilde", "--plugin", "~/Tovin.vst3" },
    { "OutputUpFromALinkedFolder", "--out", "p/link/../x.wav", Link { "p/link", "../q/sub", false }, "q/x.wav" },
    { "OutputNamedInBytesThatAreNotUtf8", "--out", "x\xc0\xafy.wav", std::nullopt, nullptr, nullptr, 0,
      "\noutput:      x\\xc0\\xafy.wav\n" },
    { "MissingInputNamedInBytesThatAreNotUtf8", "--in", "bad\xff\xfe.wav", std::nullopt, nullptr, nullptr, 1,
      "cannot open bad\\xff\\xfe.wav: no such file" },
    { "OutputEndingInASlashOnAFile", "--out", "keep.wav/", std::nullopt, nullptr, "keep.wav", 1,
      "cannot write keep.wav/: the name ends in \"/\", so it names a folder" },
    { "OutputEndingInASlashOnNoFolder", "--out", "newdir/", std::nullopt, nullptr, nullptr, 1,
      "cannot write newdir/: the name ends in \"/\", so it names a folder" },
    { "InputEndingInASlash", "--in", "in.wav/", std::nullopt, nullptr, nullptr, 1, "cannot open in.wav/: Not a directory" },
};

void PrintTo (const LiteralPath& literal, std::ostream* os)
{
    *os << literal.name;
}

std::string workingFolder;

// Runs in the child: the tool starts in the test's folder.
void enterWorkingFolder()
{
    if (::chdir (workingFolder.c_str()) != 0)
        ::_exit (126);
}

// HOME is an empty folder of the test's own while it runs.
class RendererLiteralPath : public RendererRun, public testing::WithParamInterface<LiteralPath>
{
protected:
    void SetUp() override
    {
        RendererRun::SetUp();
        ASSERT_TRUE (home.createDirectory());
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousHome.has_value())
            ::setenv ("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv ("HOME");
        RendererRun::TearDown();
    }

    const juce::File home = dir.getChildFile ("home");
    std::optional<std::string> previousHome;
};
} // namespace

// A path is taken as given, byte for byte, and goes where the system takes
// it: a leading "~" or "~name" is a folder's name like any other (the shell
// expands it where the user means a home folder), ".." leads up from where a
// link leads, a trailing "/" names a folder, and bytes that are not UTF-8 are
// kept in the name and shown escaped.
TEST_P (RendererLiteralPath, TakesThePathAsGiven)
{
    namespace fs = std::filesystem;
    const auto& c = GetParam();
    const std::string option = c.option;
    // Spelled out as bytes: juce::File would expand the "~", simplify ".." as
    // text and decode the bytes.
    const auto under = [this] (const std::string& relative) { return dir.getFullPathName().toStdString() + "/" + relative; };
    if (const auto& link = c.link)
    {
        const fs::path name = under (link->name);
        for (const auto& needed : { name.parent_path(), (name.parent_path() / link->target).lexically_normal() })
            fs::create_directories (needed);
        ASSERT_EQ (::symlink (link->target, name.c_str()), 0);
    }
    if (c.held != nullptr)
    {
        ASSERT_TRUE (dir.getChildFile (c.held).replaceWithText ("what it held"));
    }
    writeWav (dir.getChildFile ("in.wav"), WavSpec());
    const std::string at = c.at != nullptr ? c.at : c.given;
    if (c.exitCode == 0)
    {
        fs::create_directories (fs::path (under (at)).parent_path());
        if (option == "--in")
            writeWav (juce::File (under (at)), WavSpec());
        if (option == "--plugin")
        {
            ASSERT_EQ (::symlink (TOVIN_VST3_PATH, under (at).c_str()), 0);
        }
    }

    std::vector<std::string> args { "--in", "in.wav", "--out", "out.wav", "--plugin", TOVIN_VST3_PATH };
    *std::next (std::find (args.begin(), args.end(), option)) = c.given;
    const auto before = namesUnder (dir);
    workingFolder = dir.getFullPathName().toStdString();
    const auto run = runTool (args, dir, enterWorkingFolder);
    ASSERT_TRUE (run.exited) << "killed by a signal\n" << run.err;
    EXPECT_EQ (run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << "nothing goes into HOME";
    std::set<std::string> made;
    const auto after = namesUnder (dir);
    std::set_difference (after.begin(), after.end(), before.begin(), before.end(), std::inserter (made, made.end()));
    for (const auto* output : { "stdout.txt", "stderr.txt" })
        made.erase (output);

    if (c.exitCode != 0)
    {
        const auto lines = messages (run);
        ASSERT_EQ (lines.size(), 1u) << run.err;
        EXPECT_NE (lines[0].find (c.says), std::string::npos) << lines[0];
        EXPECT_EQ (made, std::set<std::string>()) << "nothing is written";
        if (c.held != nullptr)
        {
            EXPECT_EQ (dir.getChildFile (c.held).loadFileAsString(), "what it held");
        }
        return;
    }
    EXPECT_NE ((run.out + run.err).find (c.says), std::string::npos) << run.out << run.err;
    const std::string output = option == "--out" ? at : "out.wav";
    EXPECT_EQ (made, std::set<std::string> { output });
    EXPECT_EQ (readOutput (under (output)).frames, 1000);
}

INSTANTIATE_TEST_SUITE_P (Tool, RendererLiteralPath, testing::ValuesIn (literalPaths),
                          [] (const testing::TestParamInfo<LiteralPath>& testCase) { return std::string (testCase.param.name); });
