#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

// WAV files read and written block by block, so that memory does not grow
// with a file's length. Input files are not trusted: before any sample is
// read, the chunk table is walked with every chunk's size checked against the
// file's; "fmt " and "data" are read, every other chunk is skipped unread.
// Paths go to the system as given, byte for byte, and messages show their
// bytes (host::shown).
namespace host
{
struct FileCloser
{
    void operator() (std::FILE* f) const { std::fclose (f); }
};

class WavReader
{
public:
    // Opens a regular WAV (RIFF or RF64) file of one or two channels of 8-,
    // 16-, 24- or 32-bit integer or 32-bit float samples; fails with a
    // one-line reason otherwise.
    juce::Result open (const std::filesystem::path& file);

    double sampleRate() const { return rate; }
    int numChannels() const { return channels; }

    // Frames the file really holds: never more than its header claims, nor
    // more than the bytes after the start of its sample data.
    juce::int64 length() const { return frames; }
    // Frames its header claims.
    juce::int64 claimedLength() const { return claimedFrames; }

    // Reads the next numFrames frames into the start of block (numChannels()
    // channels). Past length() the block gets silence. Fails when the file
    // no longer holds what it held when it was opened.
    juce::Result read (juce::AudioBuffer<float>& block, int numFrames);

private:
    juce::String name; // as shown in messages
    std::unique_ptr<juce::InputStream> stream;
    float (*decode) (const unsigned char*) = nullptr;
    double rate = 0.0;
    int channels = 0;
    int bytesPerSample = 0;
    juce::int64 frames = 0;
    juce::int64 claimedFrames = 0;
    juce::int64 position = 0;
    std::vector<unsigned char> bytes; // one block's samples as stored
};

// The header of a 32-bit float WAV file of numFrames frames, RIFF or RF64
// (needed once the data passes the 4 GB a RIFF header can state).
juce::MemoryBlock floatWavHeader (double sampleRate, int numChannels, juce::int64 numFrames, bool rf64);

// Whether writing output would replace file: whether both name the same file
// (the same device and inode; on Windows volume and file index), however
// their paths spell it: through a hard link, a linked folder or a symbolic
// link too (an output that is a link is written through to the file it
// leads to, so that file is compared).
bool replaces (const std::filesystem::path& output, const std::filesystem::path& file);

// Whether writing output would replace the file that is the process's
// standard output (/dev/stdout, say, or the file the shell redirected it to).
bool replacesStandardOutput (const std::filesystem::path& output);

class WavWriter
{
public:
    // Checks the path and starts a 32-bit float file of numFrames frames in a
    // temporary file beside the file it names, of a short name of its own
    // (.tovin-host-<hex>.tmp); the file itself changes only in finish(). The
    // path's folders are resolved by the system, ".." after a linked folder
    // included; a path that is a symbolic link is followed to the file it
    // leads to, which is the one replaced; the links stay as they are. Only a
    // regular file (or a new one) is a target; a path ending in "/" names a
    // folder. Until finish() or destruction, SIGINT, SIGTERM, SIGHUP and
    // SIGQUIT (on Windows: Ctrl+C, Ctrl+Break, a closed console) remove the
    // temporary file before the process ends.
    juce::Result open (const std::filesystem::path& file, double sampleRate, int numChannels, juce::int64 numFrames);

    juce::Result write (const juce::AudioBuffer<float>& block, int start, int numFrames);

    // Completes the header, flushes and closes the file, each step checked,
    // and only then puts it in place.
    juce::Result finish();

private:
    // Removes a file when one of those signals or console events ends the
    // process, for as long as it is armed. Declared before the file it
    // guards, so that it is disarmed only after that file is gone.
    class RemovalOnSignal
    {
    public:
        void arm (const std::filesystem::path& file);
        ~RemovalOnSignal();
    };

    // The file this writer made, removed with it unless finish() put it in
    // place (and cleared the path).
    struct MadeFile
    {
        std::filesystem::path path;
        ~MadeFile();
    };

    juce::Result failure (const juce::String& what) const;

    std::filesystem::path target;   // as given, for the messages
    std::filesystem::path replaced; // the file target leads to, written in the end
    double rate = 0.0;
    int channels = 0;
    bool rf64 = false;
    juce::int64 writtenFrames = 0;
    RemovalOnSignal removal;
    MadeFile temporary;
    std::unique_ptr<std::FILE, FileCloser> out;
    std::vector<unsigned char> bytes; // one block's samples as stored
};
} // namespace host
