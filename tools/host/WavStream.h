#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// WAV files read and written block by block, so that memory does not grow
// with a file's length.
namespace host
{
class WavReader
{
public:
    // Opens a WAV file of 8-, 16-, 24- or 32-bit samples; fails with a
    // one-line reason otherwise.
    juce::Result open (const juce::File& file);

    double sampleRate() const { return reader->sampleRate; }
    int numChannels() const { return (int) reader->numChannels; }

    // Frames the file really holds: never more than its header claims, nor
    // more than the bytes after the start of its sample data.
    juce::int64 length() const { return frames; }
    // Frames its header claims.
    juce::int64 claimedLength() const { return reader->lengthInSamples; }

    // Reads the next numFrames frames into the start of block (numChannels()
    // channels). Past length() the block gets silence.
    void read (juce::AudioBuffer<float>& block, int numFrames);

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;
    juce::int64 position = 0;
};

class WavWriter
{
public:
    // Checks the path and starts a 32-bit float file in a temporary file
    // beside it; the file itself changes only in finish().
    juce::Result open (const juce::File& file, double sampleRate, int numChannels);

    juce::Result write (const juce::AudioBuffer<float>& block, int start, int numFrames);

    // Completes the file and puts it in place.
    juce::Result finish();

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace host
