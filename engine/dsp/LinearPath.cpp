#include "dsp/LinearPath.h"

#include "dsp/Butterworth.h"
#include "dsp/Decorrelator.h"
#include "dsp/DspMath.h"
#include "dsp/Hilbert.h"
#include "dsp/LaneKernels.h"
#include "dsp/SpreadEngine.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace wdsp
{
namespace
{
using Complex = std::complex<double>;

// Plain complex arithmetic: std::complex's operators add a NaN recovery path
// (a library call for division) that costs more than the arithmetic itself.
Complex multiply (Complex a, Complex b)
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

Complex divide (Complex a, Complex b)
{
    const double d = b.real() * b.real() + b.imag() * b.imag();
    return { (a.real() * b.real() + a.imag() * b.imag()) / d, (a.imag() * b.real() - a.real() * b.imag()) / d };
}

// A section's response at the unit delay z1 = exp(-j w).
Complex sectionResponse (const Biquad& s, Complex z1)
{
    const Complex z2 = multiply (z1, z1);
    return divide (s.b0 + s.b1 * z1 + s.b2 * z2, 1.0 + s.a1 * z1 + s.a2 * z2);
}

// A spectra vector seen as interleaved real and imaginary parts.
double* asDoubles (LinearPath::Spectrum& s) { return reinterpret_cast<double*> (s.data()); }
const double* asDoubles (const LinearPath::Spectrum& s) { return reinterpret_cast<const double*> (s.data()); }

// target = gain x source over n values for the first term of a sum, target +=
// gain x source after it.
void addScaled (double gain, const double* source, double* target, size_t n, bool& started) noexcept
{
    if (started)
        for (size_t i = 0; i < n; ++i)
            target[i] += gain * source[i];
    else
        for (size_t i = 0; i < n; ++i)
            target[i] = gain * source[i];
    started = true;
}

// Values (real and imaginary parts) per block of the remix: the three targets'
// blocks stay in the first-level cache while every filter streams past once.
constexpr size_t remixBlock = 512;
} // namespace

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int i = 1; i < 60; ++i)
    {
        const double r = x / (2.0 * i);
        term *= r * r;
        sum += term;
        if (term < 1e-16 * sum)
            break;
    }
    return sum;
}

LinearPath::Sizes LinearPath::sizesFor (double rate, int quality)
{
    const int k = rate > 132000.0 ? 4 : (rate > 66000.0 ? 2 : 1);
    Sizes s {};
    s.partitionSize = 128 * k;
    s.halfLength = (quality == 0 ? 1024 : 4096) * k - 1;
    s.firLength = 2 * s.halfLength + 1;
    s.numPartitions = (s.firLength - 1 + s.partitionSize) / s.partitionSize;
    return s;
}

bool LinearPath::sameRequest (const Layout& a, const Layout& b)
{
    if (a.numBands != b.numBands || a.highPassHz != b.highPassHz || a.globalBand != b.globalBand)
        return false;
    const int n = std::clamp (a.numBands, 0, maxBands);
    for (int i = 0; i + 1 < n; ++i)
        if (a.edges[i] != b.edges[i])
            return false;
    for (int band = 0; band < n; ++band)
        for (int i = 0; i < numThirdOctaveBands; ++i)
            if (a.weights[band][i] != b.weights[band][i])
                return false;
    return true;
}

bool LinearPath::MixGains::operator== (const MixGains& other) const
{
    for (int b = 0; b < maxBands; ++b)
        if (cosGain[b] != other.cosGain[b] || sinGain[b] != other.sinGain[b] || evenGain[b] != other.evenGain[b]
            || oddGain[b] != other.oddGain[b])
            return false;
    return true;
}

//==============================================================================
void LinearPath::DesignWorker::start (Job newJob)
{
    stop();
    frontIndex = 0;
    backIndex = 2;
    exchangeState.store (1);
    finishedGeneration.store (0);
    job = std::move (newJob);
    running.exchange (true);
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (...)
    {
        running.exchange (false);
        throw;
    }
}

void LinearPath::DesignWorker::stop() noexcept
{
    running.exchange (false);
    try
    {
        const std::lock_guard<std::mutex> lock (wakeMutex);
        wakeRequested.store (true);
        wakeCondition.notify_one();
    }
    catch (const std::system_error&)
    {
        // Not woken: the worker sees running cleared at its next poll.
    }
    if (thread.joinable())
        thread.join();
}

bool LinearPath::DesignWorker::takePublished() noexcept
{
    // Only this thread clears the flag, so a set seen here is still there.
    if ((exchangeState.load() & 4) == 0)
        return false;
    frontIndex = exchangeState.exchange (frontIndex) & 3;
    return true;
}

// Worker thread: designs the newest request whenever its generation moves,
// otherwise polls every 4 ms. Posts made during a design are not queued.
void LinearPath::DesignWorker::run()
{
    Layout layout;
    unsigned lastSeen = 0;

    while (running.load())
    {
        bool fresh = false;
        if (requestLock.exchange (1) == 0)
        {
            if (requestGeneration != lastSeen)
            {
                lastSeen = requestGeneration;
                layout = request;
                fresh = true;
            }
            requestLock.store (0, std::memory_order_release);
        }

        if (! fresh)
        {
            std::unique_lock<std::mutex> lock (wakeMutex);
            wakeCondition.wait_for (lock, std::chrono::milliseconds (4), [this] { return wakeRequested.load(); });
            wakeRequested.store (false);
            continue;
        }

        try
        {
            job (layout, slots[backIndex]);
            if (const int delay = designDelayMs.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (delay));
            backIndex = exchangeState.exchange (backIndex + 4) & 3;
        }
        catch (const std::bad_alloc&)
        {
            // No memory for this design: it is skipped and the audio thread
            // keeps the set it has; the next request is designed as usual.
        }

        try
        {
            const std::lock_guard<std::mutex> lock (wakeMutex);
            finishedGeneration.store (lastSeen);
        }
        catch (const std::system_error&)
        {
            finishedGeneration.store (lastSeen); // a waiter then sees it at its next look
        }
        finishedCondition.notify_all();
    }
}

void LinearPath::DesignWorker::waitUntilIdle() noexcept
{
    try
    {
        std::unique_lock<std::mutex> lock (wakeMutex);
        // A request is seen within one poll of the worker, and designed.
        while (running.load() && finishedGeneration.load() != requestGeneration)
            finishedCondition.wait_for (lock, std::chrono::milliseconds (4));
    }
    catch (const std::system_error&)
    {
        // Not waited for: a set of the worker's may still arrive.
    }
}

//==============================================================================
bool LinearPath::prepare (double newSampleRate, int quality) noexcept
{
    try
    {
        const std::lock_guard<std::mutex> lock (prepareMutex);
        designer.stop();

        const Sizes s = sizesFor (newSampleRate, quality);
        sampleRate = newSampleRate;
        partitionSize = s.partitionSize;
        halfLength = s.halfLength;
        firLength = s.firLength;
        numPartitions = s.numPartitions;

        const auto p = (size_t) partitionSize;
        const size_t bins = (p + 1) * (size_t) numPartitions;
        fft.prepare (2 * partitionSize);
        for (auto& c : convolvers)
        {
            c.partitionSize = partitionSize;
            c.numPartitions = numPartitions;
            c.inputSpectra.assign (bins, {});
            c.newestSlot = 0;
        }
        for (int i = 0; i < 3; ++i)
        {
            mixedSpectra[i].assign (bins, {});
            previousSpectra[i].assign (bins, {});
            accumulators[i].assign (p + 1, {});
        }
        mixedHasMid = previousHasMid = false;
        for (int ch = 0; ch < 2; ++ch)
        {
            inputBlock[ch].assign (2 * p, 0.0);
            outputBlock[ch].assign (p, 0.0);
            fadeBlock[ch].assign (p, 0.0);
            dryDelay[ch].buffer.assign ((size_t) std::max (1, latency()), 0.0);
            dryDelay[ch].writePos = 0;
            dryDelay[ch].length = latency();
        }
        designTables.prepare (sampleRate, halfLength, partitionSize);
        frame.assign (2 * p, {});
        frame[(size_t) (halfLength % partitionSize)] = 1.0;
        fft.perform (frame.data(), false);
        centreSpectrum.assign (frame.begin(), frame.begin() + (std::ptrdiff_t) (p + 1));

        // The quadrature filters turn the way the recursive all-pass pair does at 1 kHz.
        const Complex q = divide (hilbertBranchBResponse (1000.0, sampleRate), hilbertBranchAResponse (1000.0, sampleRate));
        quadratureSign = q.imag() < 0.0 ? 1.0 : -1.0;

        blockPos = 0;
        samplesSinceReset = 0;
        haveFilters = false;
        offlineSetChanged = false;
        requestPending = false;
        followingOffline = false;
        needSetNow = true;
        postedLayout = Layout {};
        postedLayout.numBands = -1; // the first chunk always posts
        remixWithoutFade = true;

        designer.start (designJob());
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

LinearPath::Job LinearPath::designJob()
{
    // One thread, which leaves the host's audio threads alone; its scratch
    // is kept from one design to the next.
    return [this, scratch = std::make_shared<DesignScratch>()] (const Layout& layout, Filters& filters) {
        designFilters (layout, filters, nullptr, *scratch);
    };
}

double LinearPath::bandMagnitude (const Layout& layout, int band, double f)
{
    const int crossovers = std::max (layout.numBands - 1, 0);
    double m = 1.0;
    for (int i = 0; i < std::min (band, crossovers); ++i)
    {
        const double r = f / layout.edges[i];
        m *= 1.0 - 1.0 / (r * r * r * r + 1.0);
    }
    if (band < crossovers)
    {
        const double r = f / layout.edges[band];
        m *= 1.0 / (r * r * r * r + 1.0);
    }
    return m;
}

// What every design at these sizes reads, whatever its layout: computed
// once per preparation, before the worker starts.
void LinearPath::DesignTables::prepare (double fs, int m, int p)
{
    const int n = 4 * (m + 1);
    const int half = n / 2;
    transform.prepare (n);
    partitionTransform.prepare (2 * p);

    unitDelay.resize ((size_t) half + 1);
    for (int k = 0; k <= half; ++k)
        unitDelay[(size_t) k] = unitDelayAt (k * fs / n, fs);

    // Kaiser window (beta 8) for the band filters and the raised-cosine tail
    // taper of the decorrelators, both by distance from the centre tap.
    window.resize ((size_t) m + 1);
    taper.resize ((size_t) m + 1);
    const double i0Beta = besselI0 (8.0);
    const int taperStart = (int) (m * 0.8);
    for (int i = 0; i <= m; ++i)
    {
        const double r = (double) i / m;
        window[(size_t) i] = besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        taper[(size_t) i] = i <= taperStart ? 1.0 : 0.5 + 0.5 * std::cos (pi * (i - taperStart) / (m - taperStart));
    }

    // Each third-octave band's band-pass then all-pass, as the decorrelators weigh them.
    for (int i = 0; i < numThirdOctaveBands; ++i)
    {
        const Biquad bandPass = decorrelatorBandPass (i, fs);
        const double c = decorrelatorAllPassCoefficient (i, fs);
        thirdOctave[i].resize ((size_t) half + 1);
        for (size_t k = 0; k <= (size_t) half; ++k)
        {
            const Complex z1 = unitDelay[k];
            thirdOctave[i][k] = multiply (sectionResponse (bandPass, z1), divide (c + z1, 1.0 + c * z1));
        }
    }
}

// The design worker in real time, the rendering thread (with the crew)
// offline. Two real filters share every transform: the band filter with its
// quadrature version (the analytic spectrum band + j quadrature) and the
// even with the odd decorrelator.
void LinearPath::designFilters (const Layout& layout, Filters& filters, DesignCrew* crew) const
{
    DesignScratch scratch;
    designFilters (layout, filters, crew, scratch);
}

void LinearPath::designFilters (const Layout& layout, Filters& filters, DesignCrew* crew, DesignScratch& callerScratch) const
{
    // What the set holds from an earlier design of this preparation: the
    // bands whose inputs are unchanged are kept as they are.
    const bool samePreparation = filters.designRate == sampleRate && filters.designHalfLength == halfLength
                                 && filters.designPartitionSize == partitionSize;
    const Layout previous = filters.layout;
    const int previousBands = samePreparation ? std::min (previous.numBands, maxBands) : 0;
    filters.designRate = 0.0; // holds nothing usable until designed through
    filters.layout = layout;

    const int numBands = std::min (layout.numBands, maxBands);
    if (numBands < 1)
        return;

    // The jobs: per band its band filters (even numbers) and its
    // decorrelators (odd numbers), but those whose inputs did not change.
    // The decorrelators, the longer ones, come first, so that the last jobs
    // taken are short.
    int jobs[2 * maxBands];
    int numJobs = 0;
    for (int b = 0; b < numBands; ++b)
        if (! (b < previousBands && sameDecorrelators (layout, previous, b)))
            jobs[numJobs++] = 2 * b + 1;
    for (int b = 0; b < numBands; ++b)
        if (! (b < previousBands && sameBandShape (layout, previous, b)))
            jobs[numJobs++] = 2 * b;

    // The decorrelators' squared high-pass response at the design bins,
    // computed again only when its corner or the sizes changed.
    auto& highPassSquared = callerScratch.highPassSquared;
    const auto bins = 2 * ((size_t) halfLength + 1) + 1;
    const bool highPassKept = callerScratch.highPassHz == layout.highPassHz && callerScratch.highPassRate == sampleRate
                              && highPassSquared.size() == bins;
    if (! highPassKept && std::any_of (jobs, jobs + numJobs, [] (int job) { return job % 2 == 1; }))
    {
        const Biquad highPass = butterworthHighPass (std::min (0.45 * sampleRate, layout.highPassHz), sampleRate);
        callerScratch.highPassRate = 0.0; // not usable until computed through
        highPassSquared.resize (bins);
        for (size_t k = 0; k < bins; ++k)
        {
            const Complex h = sectionResponse (highPass, designTables.unitDelay[k]);
            highPassSquared[k] = multiply (h, h);
        }
        callerScratch.highPassHz = layout.highPassHz;
        callerScratch.highPassRate = sampleRate;
    }

    // The jobs are independent: each thread takes the next one not yet
    // taken, with scratch of its own.
    std::atomic<int> nextJob { 0 };
    std::atomic<bool> outOfMemory { false };
    const auto runJobs = [&] (DesignScratch& scratch)
    {
        try
        {
            scratch.spectrum.resize (4 * ((size_t) halfLength + 1));
            scratch.paritySums.resize (2 * (2 * ((size_t) halfLength + 1) + 1));
            scratch.tapsA.resize ((size_t) firLength);
            scratch.tapsB.resize ((size_t) firLength);
            for (int j = nextJob++; j < numJobs; j = nextJob++)
            {
                const int band = jobs[j] / 2;
                if (jobs[j] % 2 == 0)
                    designBandFilters (layout, band, scratch, filters);
                else
                    designDecorrelators (layout, band, highPassSquared, scratch, filters);
            }
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory.exchange (true);
        }
    };

    if (crew != nullptr && crew->size() > 1 && numJobs > 1)
        crew->run (std::min (crew->size(), numJobs) - 1, runJobs, callerScratch);
    else
        runJobs (callerScratch);
    if (outOfMemory.load())
        throw std::bad_alloc();

    filters.designRate = sampleRate;
    filters.designHalfLength = halfLength;
    filters.designPartitionSize = partitionSize;
}

DesignCrew& LinearPath::sharedCrew()
{
    static DesignCrew crew (processCpuCount());
    return crew;
}

bool LinearPath::sameBandShape (const Layout& a, const Layout& b, int band)
{
    // bandMagnitude reads the crossover count, the edges below the band and its own upper edge.
    const int crossovers = std::max (a.numBands - 1, 0);
    if (crossovers != std::max (b.numBands - 1, 0))
        return false;
    for (int i = 0; i <= std::min (band, crossovers - 1); ++i)
        if (a.edges[i] != b.edges[i])
            return false;
    return true;
}

bool LinearPath::sameDecorrelators (const Layout& a, const Layout& b, int band)
{
    return a.highPassHz == b.highPassHz
           && std::equal (std::begin (a.weights[band]), std::end (a.weights[band]), std::begin (b.weights[band]));
}

void LinearPath::partitionPair (DesignScratch& scratch, Spectrum& targetA, Spectrum& targetB) const
{
    const int p = partitionSize;
    const auto bins = (size_t) p + 1;
    auto& transformFrame = scratch.partitionFrame;
    transformFrame.resize (2 * (size_t) p);
    // Every bin is written below: no need to clear them first.
    targetA.resize (bins * (size_t) numPartitions);
    targetB.resize (bins * (size_t) numPartitions);
    for (int part = 0; part < numPartitions; ++part)
    {
        std::fill (transformFrame.begin(), transformFrame.end(), Complex {});
        bool silent = true;
        for (int i = 0; i < p && part * p + i < firLength; ++i)
        {
            const auto t = (size_t) (part * p + i);
            transformFrame[(size_t) i] = { scratch.tapsA[t], scratch.tapsB[t] };
            silent = silent && scratch.tapsA[t] == 0.0 && scratch.tapsB[t] == 0.0;
        }
        // The decorrelators' partitions before the centre tap hold no taps.
        if (silent)
        {
            std::fill_n (targetA.begin() + (std::ptrdiff_t) ((size_t) part * bins), bins, Complex {});
            std::fill_n (targetB.begin() + (std::ptrdiff_t) ((size_t) part * bins), bins, Complex {});
            continue;
        }
        designTables.partitionTransform.perform (transformFrame.data(), false);
        for (size_t k = 0; k < bins; ++k)
        {
            const Complex x = transformFrame[k];
            const Complex y = std::conj (transformFrame[(2 * (size_t) p - k) % (2 * (size_t) p)]);
            const Complex d = x - y;
            targetA[(size_t) part * bins + k] = 0.5 * (x + y);
            targetB[(size_t) part * bins + k] = { 0.5 * d.imag(), -0.5 * d.real() };
        }
    }
}

// The design transform has n = 4 (M + 1) points; scratch holds its spectrum
// and the 2M + 1 taps of two filters.
void LinearPath::designBandFilters (const Layout& layout, int b, DesignScratch& scratch, Filters& filters) const
{
    const int m = halfLength;
    const int n = 4 * (m + 1);
    const int half = n / 2;
    auto& spectrum = scratch.spectrum;

    // Band and quadrature filters: the inverse of the analytic spectrum
    // (magnitude at 0 and n/2, twice it between, 0 above) is band + j quadrature.
    std::fill (spectrum.begin(), spectrum.end(), Complex {});
    for (int k = 0; k <= half; ++k)
    {
        const double magnitude = bandMagnitude (layout, b, k * sampleRate / n);
        spectrum[(size_t) k] = (k == 0 || k == half) ? magnitude : 2.0 * magnitude;
    }
    designTables.transform.perform (spectrum.data(), true);
    for (int i = -m; i <= m; ++i)
    {
        const Complex h = spectrum[(size_t) ((i + n) % n)] * (1.0 / n);
        const double w = designTables.window[(size_t) std::abs (i)];
        scratch.tapsA[(size_t) (m + i)] = w * h.real();
        scratch.tapsB[(size_t) (m + i)] = quadratureSign * w * h.imag();
    }
    partitionPair (scratch, filters.bandSpectra[b], filters.quadratureSpectra[b]);
}

// Decorrelators: the even bands' response + j the odd bands' one, each
// completed to a real filter's spectrum.
void LinearPath::designDecorrelators (const Layout& layout, int b, const std::vector<Complex>& highPassSquared,
                                      DesignScratch& scratch, Filters& filters) const
{
    const int m = halfLength;
    const int n = 4 * (m + 1);
    const int half = n / 2;
    auto& spectrum = scratch.spectrum;

    // Minus the weighted sums of the even and of the odd third-octave bands'
    // responses at every bin, band after band over all bins: each bin gets
    // the same terms in the same order as it would bin by bin.
    const double* weights = layout.weights[b];
    const auto bins = (size_t) half + 1;
    auto& sums = scratch.paritySums;
    std::fill (sums.begin(), sums.end(), Complex {});
    for (int i = 0; i < numThirdOctaveBands; ++i)
    {
        const double w = weights[i];
        if (w == 0.0)
            continue;
        double* sum = asDoubles (sums) + (size_t) (i % 2) * 2 * bins;
        const double* response = reinterpret_cast<const double*> (designTables.thirdOctave[i].data());
        for (size_t j = 0; j < 2 * bins; ++j)
            sum[j] -= w * response[j];
    }

    for (int k = 0; k <= half; ++k)
    {
        Complex parity[2] = { sums[(size_t) k], sums[bins + (size_t) k] };
        for (auto& d : parity)
        {
            d = multiply (d, highPassSquared[(size_t) k]);
            if (k == 0 || k == half)
                d.imag (0.0);
        }
        const Complex even = parity[0], odd = parity[1];
        spectrum[(size_t) k] = { even.real() - odd.imag(), even.imag() + odd.real() };
        if (k > 0 && k < half)
            spectrum[(size_t) (n - k)] = { even.real() + odd.imag(), odd.real() - even.imag() };
    }
    designTables.transform.perform (spectrum.data(), true);
    std::fill (scratch.tapsA.begin(), scratch.tapsA.begin() + m, 0.0);
    std::fill (scratch.tapsB.begin(), scratch.tapsB.begin() + m, 0.0);
    for (int i = 0; i <= m; ++i)
    {
        const Complex d = spectrum[(size_t) i] * (1.0 / n);
        scratch.tapsA[(size_t) (m + i)] = designTables.taper[(size_t) i] * d.real();
        scratch.tapsB[(size_t) (m + i)] = designTables.taper[(size_t) i] * d.imag();
    }
    partitionPair (scratch, filters.decorrEvenSpectra[b], filters.decorrOddSpectra[b]);
}

//==============================================================================
void LinearPath::reset() noexcept
{
    for (auto& c : convolvers)
    {
        std::fill (c.inputSpectra.begin(), c.inputSpectra.end(), Complex {});
        c.newestSlot = 0;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (inputBlock[ch].begin(), inputBlock[ch].end(), 0.0);
        std::fill (outputBlock[ch].begin(), outputBlock[ch].end(), 0.0);
        std::fill (dryDelay[ch].buffer.begin(), dryDelay[ch].buffer.end(), 0.0);
    }
    blockPos = 0;
    samplesSinceReset = 0;
    remixWithoutFade = true;
    needSetNow = true;
}

void LinearPath::requestDesign (const Layout& layout) noexcept
{
    if (! requestPending && sameRequest (layout, postedLayout))
        return;

    // The worker holds the slot: try again at the next chunk, never wait.
    if (designer.requestLock.exchange (1) != 0)
    {
        requestPending = true;
        return;
    }
    designer.request = layout;
    ++designer.requestGeneration;
    designer.requestLock.store (0, std::memory_order_release);
    requestPending = false;
    postedLayout = layout;
}

void LinearPath::followLayout (const Layout& layout, bool offline, HostMove move) noexcept
{
    if (! offline)
    {
        if (std::exchange (followingOffline, false))
        {
            // The set in use is the one designed offline, and the worker has
            // nothing left from before: the next change of the layout posts.
            postedLayout = designer.slots[designer.frontIndex].layout;
            if (! haveFilters)
                postedLayout.numBands = -1;
            requestPending = false;
        }
        requestDesign (layout);
        return;
    }

    if (! followingOffline)
        beginOffline();

    if (move == HostMove::fresh)
    {
        freshPending = landing = true;
        samplesSinceFresh = 0;
    }
    landing = landing && move != HostMove::automating && samplesSinceFresh < offlineLanding();

    if (haveFilters && sameRequest (designer.slots[designer.frontIndex].layout, layout))
    {
        needSetNow = freshPending = false;
        return;
    }

    if (! needSetNow)
    {
        // A fresh value at once; its landing in steps of 25 ms up to about
        // 0.1 s after it, then of 0.1 s; automation under way in steps of
        // 0.1 s, any other change in steps of 25 ms.
        const int step = offlineDesignStep(), glide = offlineDesignGlide();
        int& credit = landing ? landingCredit : followCredit;
        const int spacing = freshPending ? 0
                            : landing    ? (samplesSinceFresh < step + glide ? glide : step)
                                         : (move == HostMove::automating ? step : glide);
        if (credit < step || samplesSinceDesign < spacing)
            return;
        credit -= step;
    }
    needSetNow = freshPending = false;
    samplesSinceDesign = 0;
    designInPlace (layout);
}

void LinearPath::beginOffline() noexcept
{
    followingOffline = true;
    designer.waitUntilIdle();
    if (designer.takePublished())
    {
        haveFilters = true;
        offlineSetChanged = true;
    }
    requestPending = false;
    needSetNow = true;
    freshPending = landing = false;
    samplesSinceDesign = 0;
    samplesSinceFresh = offlineLanding();
    landingCredit = followCredit = offlineDesignBurst * offlineDesignStep();
}

void LinearPath::designInPlace (const Layout& layout) noexcept
{
    // Only this thread reads the set in use, and the worker never writes it.
    try
    {
        designFilters (layout, designer.slots[designer.frontIndex], &sharedCrew(), offlineScratch);
        if (const int delay = designer.designDelayMs.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (delay));
        haveFilters = true;
        offlineSetChanged = true;
    }
    catch (const std::exception&)
    {
        // No memory, or the crew's lock failed: the set is partly designed
        // and must not play. The next chunk tries again.
        haveFilters = false;
        needSetNow = true;
    }
}

void LinearPath::process (const float* inL, const float* inR, int count, double* wetL, double* wetR, double* dryL,
                          double* dryR, const SpreadEngine& engine) noexcept
{
    const auto p = (size_t) partitionSize;
    for (int i = 0; i < count; ++i)
    {
        const auto pos = (size_t) blockPos;
        inputBlock[0][p + pos] = inL[i];
        inputBlock[1][p + pos] = inR[i];
        wetL[i] = outputBlock[0][pos];
        wetR[i] = outputBlock[1][pos];
        dryL[i] = dryDelay[0].push (inL[i]);
        dryR[i] = dryDelay[1].push (inR[i]);

        if (++blockPos == partitionSize)
        {
            processBlock (engine);
            blockPos = 0;
        }
    }
    samplesSinceReset = std::min (latency(), samplesSinceReset + count);
    if (followingOffline)
    {
        const int step = offlineDesignStep(), full = offlineDesignBurst * step;
        samplesSinceDesign = std::min (step, samplesSinceDesign + count);
        samplesSinceFresh = std::min (offlineLanding(), samplesSinceFresh + count);
        landingCredit = std::min (full, landingCredit + count);
        followCredit = std::min (full, followCredit + count);
    }
}

// Audio thread, once per partition.
void LinearPath::processBlock (const SpreadEngine& engine) noexcept
{
    // Offline, the worker's sets are not taken: followLayout designs in place.
    const bool fresh = (! followingOffline && designer.takePublished()) || std::exchange (offlineSetChanged, false);
    haveFilters = haveFilters || fresh;

    // One transform of left + j right over [previous block, this block]
    // gives both spectra by conjugate symmetry; mid is their mean.
    const auto p = (size_t) partitionSize;
    for (size_t j = 0; j < 2 * p; ++j)
        frame[j] = { inputBlock[0][j], inputBlock[1][j] };
    fft.perform (frame.data(), false);

    const auto bins = p + 1;
    for (auto& c : convolvers)
        c.newestSlot = c.newestSlot == 0 ? numPartitions - 1 : c.newestSlot - 1;
    const size_t slot = (size_t) convolvers[0].newestSlot * bins;
    for (size_t k = 0; k < bins; ++k)
    {
        const Complex x = frame[k];
        const Complex y = std::conj (frame[(2 * p - k) % (2 * p)]);
        const Complex sum = x + y, difference = x - y;
        const Complex left = 0.5 * sum;
        const Complex right = { 0.5 * difference.imag(), -0.5 * difference.real() };
        convolvers[0].inputSpectra[slot + k] = left;
        convolvers[1].inputSpectra[slot + k] = right;
        convolvers[2].inputSpectra[slot + k] = 0.5 * (left + right);
    }
    for (int ch = 0; ch < 2; ++ch)
        std::copy (inputBlock[ch].begin() + (std::ptrdiff_t) p, inputBlock[ch].end(), inputBlock[ch].begin());

    if (! haveFilters)
    {
        std::fill (outputBlock[0].begin(), outputBlock[0].end(), 0.0);
        std::fill (outputBlock[1].begin(), outputBlock[1].end(), 0.0);
        return;
    }

    const Filters& filters = designer.slots[designer.frontIndex];
    const MixGains gains = engine.linearMixGains (filters);
    bool crossfade = false;
    if (fresh || remixWithoutFade || ! (gains == lastGains))
    {
        for (int i = 0; i < 3; ++i)
            std::swap (mixedSpectra[i], previousSpectra[i]);
        std::swap (mixedHasMid, previousHasMid);
        mixSpectra (filters, gains);
        crossfade = ! remixWithoutFade;
    }
    remixWithoutFade = false;
    lastGains = gains;

    convolveInto (mixedSpectra, mixedHasMid, outputBlock[0].data(), outputBlock[1].data());
    if (crossfade)
    {
        // Old and new filters see the same input history: move from the one
        // output to the other across the partition.
        convolveInto (previousSpectra, previousHasMid, fadeBlock[0].data(), fadeBlock[1].data());
        for (int ch = 0; ch < 2; ++ch)
            for (size_t j = 0; j < p; ++j)
            {
                const double w = ((double) j + 0.5) / (double) p;
                outputBlock[ch][j] = (1.0 - w) * fadeBlock[ch][j] + w * outputBlock[ch][j];
            }
    }
}

// Audio thread: left = sum cos band + sin quadrature, right = sum cos band -
// sin quadrature, mid = sum even decorrelator + odd decorrelator, over the
// designed bands; terms of weight 0 are skipped.
void LinearPath::mixSpectra (const Filters& filters, const MixGains& gains) noexcept
{
    double* left = asDoubles (mixedSpectra[0]);
    double* right = asDoubles (mixedSpectra[1]);
    double* mid = asDoubles (mixedSpectra[2]);
    const int n = std::clamp (filters.layout.numBands, 0, maxBands);
    const size_t count = 2 * mixedSpectra[0].size();
    // The mid spectra's leading partitions are zero in every set and stay so.
    const size_t midFrom = 2 * (size_t) firstMidPartition() * (size_t) (partitionSize + 1);

    // The band filters add up to the unit impulse at the centre tap (to
    // within 1e-12), so sum cos x band = impulse + sum (cos - 1) x band: fewer
    // terms when most bands are not turned.
    int direct = 0, besideCentre = 1;
    for (int b = 0; b < n; ++b)
    {
        direct += gains.cosGain[b] != 0.0 ? 1 : 0;
        besideCentre += gains.cosGain[b] != 1.0 ? 1 : 0;
    }
    const bool aroundCentre = besideCentre < direct;
    const double* centre = asDoubles (centreSpectrum);
    const size_t centreFrom = midFrom, centreTo = midFrom + 2 * (size_t) (partitionSize + 1);

    for (size_t from = 0; from < count; from += remixBlock)
    {
        const size_t size = std::min (remixBlock, count - from);
        double* l = left + from;
        double* r = right + from;

        bool started = false;
        for (int b = 0; b < n; ++b)
        {
            const double g = aroundCentre ? gains.cosGain[b] - 1.0 : gains.cosGain[b];
            if (g != 0.0)
                addScaled (g, asDoubles (filters.bandSpectra[b]) + from, l, size, started);
        }
        if (! started)
            std::fill (l, l + size, 0.0);
        if (aroundCentre)
            for (size_t i = std::max (from, centreFrom); i < std::min (from + size, centreTo); ++i)
                left[i] += centre[i - centreFrom];
        std::copy (l, l + size, r);

        for (int b = 0; b < n; ++b)
        {
            const double s = gains.sinGain[b];
            if (s == 0.0)
                continue;
            const double* q = asDoubles (filters.quadratureSpectra[b]) + from;
            for (size_t i = 0; i < size; ++i)
            {
                const double v = s * q[i];
                l[i] += v;
                r[i] -= v;
            }
        }

        mixedHasMid = false;
        if (from + size <= midFrom)
            continue;
        for (int b = 0; b < n; ++b)
        {
            if (gains.evenGain[b] != 0.0)
                addScaled (gains.evenGain[b], asDoubles (filters.decorrEvenSpectra[b]) + from, mid + from, size,
                           mixedHasMid);
            if (gains.oddGain[b] != 0.0)
                addScaled (gains.oddGain[b], asDoubles (filters.decorrOddSpectra[b]) + from, mid + from, size,
                           mixedHasMid);
        }
    }
}

// Audio thread: the partition's output of one spectra set. The mid term is
// added to the left and subtracted from the right, and one inverse transform
// of left + j right gives both channels.
void LinearPath::convolveInto (const Spectrum (&spectra)[3], bool withMid, double* left, double* right) noexcept
{
    const auto p = (size_t) partitionSize;
    for (auto& acc : accumulators)
        std::fill (acc.begin(), acc.end(), Complex {});
    convolvers[0].accumulate (spectra[0], accumulators[0].data());
    convolvers[1].accumulate (spectra[1], accumulators[1].data());
    if (withMid)
    {
        convolvers[2].accumulate (spectra[2], accumulators[2].data(), firstMidPartition());
        for (size_t k = 0; k <= p; ++k)
        {
            accumulators[0][k] += accumulators[2][k];
            accumulators[1][k] -= accumulators[2][k];
        }
    }

    for (auto* acc : { &accumulators[0], &accumulators[1] })
    {
        (*acc)[0].imag (0.0);
        (*acc)[p].imag (0.0);
    }
    for (size_t k = 0; k <= p; ++k)
    {
        const Complex l = accumulators[0][k], r = accumulators[1][k];
        frame[k] = { l.real() - r.imag(), l.imag() + r.real() };
        if (k > 0 && k < p)
            frame[2 * p - k] = { l.real() + r.imag(), r.real() - l.imag() };
    }
    fft.perform (frame.data(), true);

    const double scale = 1.0 / (2.0 * (double) p);
    for (size_t j = 0; j < p; ++j)
    {
        left[j] = frame[p + j].real() * scale;
        right[j] = frame[p + j].imag() * scale;
    }
}

void LinearPath::Convolver::accumulate (const Spectrum& spectra, std::complex<double>* acc,
                                        int firstPartition) const noexcept
{
    const auto bins = (size_t) partitionSize + 1;
    double* a = reinterpret_cast<double*> (acc);
    for (int part = firstPartition; part < numPartitions; ++part)
    {
        // The input spectrum part partitions old meets the filter's partition part.
        int slot = newestSlot + part;
        slot = slot >= numPartitions ? slot - numPartitions : slot;
        runLanes (ComplexProductChunk { (int) bins, asDoubles (inputSpectra) + 2 * (size_t) slot * bins,
                                        asDoubles (spectra) + 2 * (size_t) part * bins, a });
    }
}
} // namespace wdsp
