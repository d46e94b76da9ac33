#pragma once

#include "dsp/ComplexFFT.h"
#include "dsp/DesignCrew.h"
#include "dsp/ThirdOctave.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wdsp
{
class SpreadEngine;

// Modified Bessel function of the first kind, order 0 (power series).
double besselI0 (double x);

// The linear-phase processing road: per band of the current split (or of the
// single widened range) a zero-phase band FIR, its 90 degree version and two
// decorrelating FIRs, all 2M + 1 taps, run as uniformly partitioned
// overlap-save convolution of the left, right and mid signals.
//
// Threads: in real time a design worker owned by the path designs filter
// sets; the audio thread posts requests through a try-lock and picks finished
// sets out of a lock-free triple buffer, so it never waits for the worker.
// Rendering offline, the rendering thread designs the sets it needs itself.
class LinearPath
{
public:
    static constexpr int maxBands = 9; // up to 7 crossovers + 2

    using Spectrum = std::vector<std::complex<double>>;

    // One design request: built on the audio thread, copied by value.
    struct Layout
    {
        int numBands = 0;           // 2 or 3 globally, crossovers + 2 in split mode
        double edges[maxBands] {};  // numBands - 1 band edges, ascending, Hz
        double weights[maxBands][numThirdOctaveBands] {}; // per band, signed decorrelator weights
        double highPassHz = 12.0;   // corner of the decorrelators' high-pass
        int globalBand = -1;        // the band the global angle acts on; -1 in split mode
    };

    // Exact comparison of everything a design reads (a NaN never compares equal).
    static bool sameRequest (const Layout& a, const Layout& b);

    // One designed set. Each spectra vector of a designed band holds
    // numPartitions partitions of P + 1 bins: bins 0..P of the 2P-point
    // transform of P taps zero-padded to 2P, partition 0 first.
    struct Filters
    {
        Layout layout;
        // The preparation it was designed at (rate and sizes); a set that
        // holds nothing yet has rate 0. A new design of the same preparation
        // keeps the bands whose inputs did not change.
        double designRate = 0.0;
        int designHalfLength = 0;
        int designPartitionSize = 0;
        Spectrum bandSpectra[maxBands];
        Spectrum quadratureSpectra[maxBands]; // times quadratureSign
        Spectrum decorrEvenSpectra[maxBands];
        Spectrum decorrOddSpectra[maxBands];
    };

    // Per-band gains of one partition's remix.
    struct MixGains
    {
        double cosGain[maxBands] {};
        double sinGain[maxBands] {};
        double evenGain[maxBands] {};
        double oddGain[maxBands] {};

        bool operator== (const MixGains& other) const;
    };

    using Job = std::function<void (const Layout&, Filters&)>;

    // The worker thread with its request slot and triple buffer of sets.
    class DesignWorker
    {
    public:
        DesignWorker() = default;
        DesignWorker (const DesignWorker&) = delete;
        DesignWorker& operator= (const DesignWorker&) = delete;
        ~DesignWorker() { stop(); }

        // Stops any running thread first, then starts a fresh one with a new
        // triple buffer. Throws when the thread cannot be created.
        void start (Job newJob);

        // Clears running and joins the thread when there is one. Never throws.
        void stop() noexcept;

        // Audio thread: moves a published set to the front; true when it did.
        bool takePublished() noexcept;

        Job job;
        std::thread thread;
        std::atomic<bool> running { false };
        std::atomic<int> requestLock { 0 }; // 1 held, 0 free
        Layout request;
        // Bumped with every post while requestLock is held; wraps around and
        // is compared only for inequality.
        unsigned requestGeneration = 0;
        Filters slots[3];
        int frontIndex = 0; // owned by the audio thread
        int backIndex = 2;  // owned by the worker
        // Bits 0-1: the middle slot; + 4: it holds a set not yet taken.
        std::atomic<int> exchangeState { 1 };
        // Tests: every design takes this many milliseconds longer, as on a
        // slow or busy machine (offline designs too).
        std::atomic<int> designDelayMs { 0 };

        // Rendering offline only (the calling thread, the one that posts,
        // may block): returns once the worker has finished every request
        // posted so far. Never throws; should waiting fail, it returns at once.
        void waitUntilIdle() noexcept;

    private:
        // Never taken by an audio thread in real time.
        std::mutex wakeMutex;
        std::condition_variable wakeCondition;
        std::atomic<bool> wakeRequested { false }; // written under wakeMutex
        std::condition_variable finishedCondition;
        std::atomic<unsigned> finishedGeneration { 0 }; // the last request designed (or failed), written under wakeMutex

        void run();
    };

    // Sizes for a rate and quality (0 "Low latency", non-zero "High").
    // k = 1 up to 66 kHz, 2 up to 132 kHz, 4 above (both comparisons strict).
    struct Sizes
    {
        int partitionSize; // P = 128 k
        int halfLength;    // M = 1024 k - 1 (low) or 4096 k - 1 (high): centre tap of every FIR
        int firLength;     // 2 M + 1
        int numPartitions; // (firLength - 1 + P) / P

        // Total delay of the path in samples: M + P.
        int latency() const { return halfLength + partitionSize; }
    };
    static Sizes sizesFor (double sampleRate, int quality);

    LinearPath() = default;
    LinearPath (const LinearPath&) = delete;
    LinearPath& operator= (const LinearPath&) = delete;
    ~LinearPath() = default; // the worker stops itself first (declared last)

    // Stops the worker, sizes everything for the rate and quality, probes the
    // quadrature polarity and restarts the worker with a fresh triple buffer.
    // Calls from different threads take turns. Never while a chunk runs the
    // path. Returns false, with the worker stopped, when memory or the thread
    // could not be had; the path must then not be used.
    bool prepare (double newSampleRate, int quality) noexcept;

    // The threads that run offline designs beside the rendering threads: one
    // crew for every path of the module, sized to the CPUs the process may
    // use when first asked for.
    static DesignCrew& sharedCrew();

    // The design job bound to this path: runs designFilters with its sizes
    // on the worker thread.
    Job designJob();

    // Worker thread (or any thread that owns filters): designs every band of
    // the layout with this path's sizes. Allocates. With a crew, its threads
    // run the jobs beside this one. The bands come out the same, bit for
    // bit, on any number of threads. scratch: this thread's.
    void designFilters (const Layout& layout, Filters& filters, DesignCrew* crew = nullptr) const;
    void designFilters (const Layout& layout, Filters& filters, DesignCrew* crew, DesignScratch& scratch) const;

    // Magnitude of band b of a layout at f Hz: the band's fourth-order
    // Linkwitz-Riley split, so that all bands add up to exactly 1.
    static double bandMagnitude (const Layout& layout, int band, double f);

    // Audio thread. Clears the convolution history, the output blocks and the
    // dry delays; keeps the filters, the worker and the last posted layout.
    void reset() noexcept;

    // Audio thread: posts the layout to the worker when it differs from the
    // one last posted or an earlier post found the worker holding the lock.
    void requestDesign (const Layout& layout) noexcept;

    // What the host does to the controls that shape the filters, as a chunk
    // sees it.
    enum class HostMove
    {
        none,      // no new value, and no automation under way
        fresh,     // a new value after at least one block that brought none
        automating // automation under way: new values block after block,
                   // from the second one until a block brings none
    };

    // Audio thread, at the start of every control chunk: the layout for the
    // engine's current state.
    // In real time it is posted whenever it changes, and each partition takes
    // the newest designed set; the audio thread never waits. Back from
    // rendering offline, the set designed offline is the one in use and the
    // worker has nothing left from before, so the next change is posted as usual.
    // Offline (the calling thread may block) the sets in use follow the
    // samples and the controls, not the machine's speed: the rendering
    // thread designs the layout it needs itself, with the module's crew, in
    // place of the set in use, and the next partition uses it. Entering
    // offline, it first lets the worker finish what real time asked of it
    // and takes its last set, and the schedule below starts afresh.
    // Designs are paid from two credits, each filling by one design per
    // offlineDesignStep() samples up to offlineDesignBurst designs:
    // - the landing credit pays for the host's fresh values: a fresh value is
    //   designed at once, then the smoothing toward it is followed in steps
    //   of offlineDesignGlide() samples for about offlineDesignStep()
    //   samples, and in steps of offlineDesignStep() samples up to
    //   offlineLanding() samples after it (its landing, which automation
    //   coming under way ends);
    // - the follow credit pays for automation under way, followed in steps
    //   of offlineDesignStep() samples, and for any other change of the
    //   layout (the smoothing after automation), in steps of
    //   offlineDesignGlide() samples.
    // So automation, however long, leaves a fresh value the same landing as
    // in a render where nothing came before it. Without credit, the next
    // design waits for it. With no usable set (after a preparation, a reset,
    // or entering offline) the current layout is designed at once, without credit.
    void followLayout (const Layout& layout, bool offline, HostMove move) noexcept;

    // Offline design spacing, the same at every rate: each credit fills by
    // one design per 0.1 s, up to eight; automation under way and a
    // landing's later part are followed in steps of 0.1 s, the smoothing
    // in steps of 25 ms; a landing lasts 0.5 s.
    static constexpr double offlineDesignStepSeconds = 0.1;
    static constexpr double offlineDesignGlideSeconds = 0.025;
    static constexpr double offlineLandingSeconds = 0.5;
    static constexpr int offlineDesignBurst = 8;
    int offlineDesignGlide() const noexcept { return (int) std::lround (offlineDesignGlideSeconds * sampleRate); }
    int offlineDesignStep() const noexcept { return (int) std::lround (offlineDesignStepSeconds * sampleRate); }
    int offlineLanding() const noexcept { return (int) std::lround (offlineLandingSeconds * sampleRate); }

    // Audio thread: count samples in, the wet output (the previous
    // partition's convolution) and the dry input, both delayed by M + P, out.
    // Each full partition takes the engine's gains for the filters in use.
    void process (const float* inL, const float* inR, int count, double* wetL, double* wetR, double* dryL,
                  double* dryR, const SpreadEngine& engine) noexcept;

    // Audio thread: output samples still to come before the first one that
    // carries the input from after the last reset; 0 once it has come.
    int samplesUntilDelayed() const noexcept { return latency() - samplesSinceReset; }

    int latency() const noexcept { return halfLength + partitionSize; }

    // The decorrelating filters have no taps before the centre tap, so the
    // first halfLength / partitionSize partitions of their spectra are zero.
    int firstMidPartition() const noexcept { return halfLength / partitionSize; }

    // Convolution state of one input signal.
    struct Convolver
    {
        // acc += input history times the partitioned spectra, partition p
        // of the spectra meeting the input spectrum p partitions old, from
        // partition firstPartition on (those before it are all zero).
        void accumulate (const Spectrum& spectra, std::complex<double>* acc, int firstPartition = 0) const noexcept;

        int partitionSize = 0;
        int numPartitions = 0;
        Spectrum inputSpectra; // numPartitions slots of P + 1 bins, a ring
        int newestSlot = 0;    // slot of the newest input spectrum
    };

    // A ring that returns the sample pushed length samples earlier.
    struct DryDelay
    {
        double push (double x) noexcept
        {
            if (length == 0)
                return x;
            const double out = buffer[(size_t) writePos];
            buffer[(size_t) writePos] = x;
            writePos = writePos + 1 == length ? 0 : writePos + 1;
            return out;
        }

        std::vector<double> buffer;
        int writePos = 0;
        int length = 0;
    };

    // Responses and windows every design at the prepared sizes reads: the
    // unit delay and each third-octave band's response at the bins of the
    // design transform (4 (M + 1) points, bins 0 .. 2 (M + 1)), the band
    // filters' window and the decorrelators' taper (M + 1 values each).
    struct DesignTables
    {
        void prepare (double fs, int m, int p);

        ComplexFFT transform;          // 4 (M + 1) points
        ComplexFFT partitionTransform; // 2P points
        std::vector<std::complex<double>> unitDelay;
        std::vector<double> window, taper;
        std::vector<std::complex<double>> thirdOctave[numThirdOctaveBands];
    };

    double sampleRate = 48000.0;
    double quadratureSign = 1.0;
    int partitionSize = 128;
    int halfLength = 4095;
    int firLength = 8191;
    int numPartitions = 65;
    DesignTables designTables; // written only by prepare, while the worker is stopped
    ComplexFFT fft; // 2P points
    Convolver convolvers[3]; // left, right, mid
    Spectrum mixedSpectra[3];
    Spectrum previousSpectra[3];
    // The unit impulse at the centre tap as the spectrum of its partition
    // (firstMidPartition()): the sum of every band filter.
    Spectrum centreSpectrum;
    bool mixedHasMid = false; // the mid spectra of mixedSpectra are not all zero
    bool previousHasMid = false;
    std::vector<double> inputBlock[2];
    std::vector<double> outputBlock[2];
    std::vector<double> fadeBlock[2];
    Spectrum frame;           // 2P bins: forward and inverse transforms
    Spectrum accumulators[3]; // P + 1 bins each: left, right, mid
    DryDelay dryDelay[2];
    MixGains lastGains;
    Layout postedLayout;
    int blockPos = 0;
    int samplesSinceReset = 0; // up to latency()
    bool haveFilters = false;
    bool offlineSetChanged = false; // offline, the set in use changed before the next partition
    bool requestPending = false;
    // Offline schedule of followLayout.
    bool followingOffline = false; // the last chunk was rendered offline
    bool needSetNow = true;        // the next chunk designs its layout's set at once
    bool freshPending = false;     // the host set a fresh value not designed yet
    bool landing = false;          // following the smoothing toward the last fresh value
    int samplesSinceDesign = 0;    // since the last offline design, up to offlineDesignStep()
    int samplesSinceFresh = 0;     // since the last fresh value, up to offlineLanding()
    // Samples, one design per offlineDesignStep(), up to offlineDesignBurst designs.
    int landingCredit = 0;
    int followCredit = 0;
    bool remixWithoutFade = true;
    DesignScratch offlineScratch; // the rendering thread's, for its offline designs
    std::mutex prepareMutex; // never taken by the audio thread
    DesignWorker designer;   // last: stopped before anything it reads goes away

private:
    // Offline, at the first chunk after real time: the worker finishes what
    // real time asked of it and its last set is taken, so that nothing of it
    // arrives later; the schedule starts from its first state.
    void beginOffline() noexcept;

    // Offline only (the calling thread may block): designs the layout in
    // place of the set in use, keeping its bands that did not change. Should
    // a design fail (no memory), nothing plays until one succeeds.
    void designInPlace (const Layout& layout) noexcept;

    // One band's band and quadrature filters; its two decorrelators, given
    // their squared high-pass response at the design bins.
    void designBandFilters (const Layout& layout, int band, DesignScratch& scratch, Filters& filters) const;
    void designDecorrelators (const Layout& layout, int band, const std::vector<std::complex<double>>& highPassSquared,
                              DesignScratch& scratch, Filters& filters) const;

    // Whether two layouts give band the same band filters (bandMagnitude's
    // inputs), or the same decorrelators (its weights and the high-pass).
    static bool sameBandShape (const Layout& a, const Layout& b, int band);
    static bool sameDecorrelators (const Layout& a, const Layout& b, int band);

    // Cuts the taps in scratch (A and B, firLength each) into partition
    // spectra: one transform of A + j B per partition, split by its conjugate symmetry.
    void partitionPair (DesignScratch& scratch, Spectrum& targetA, Spectrum& targetB) const;

    void processBlock (const SpreadEngine& engine) noexcept;
    void mixSpectra (const Filters& filters, const MixGains& gains) noexcept;
    void convolveInto (const Spectrum (&spectra)[3], bool withMid, double* left, double* right) noexcept;
};
} // namespace wdsp
