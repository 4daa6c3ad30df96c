/*
 * Builds cabinet convolvers away from the audio thread and swaps them in without a lock in
 * process. Selections update atomic indices and pass through a queue; serviceRequests takes one,
 * builds and primes a convolver and offers it in the single published pointer. process picks it
 * up, fades it in when nothing played before or crossfades to it otherwise, and hands the replaced
 * objects back through the retired rings, which a later service frees. lifecycleLock serialises
 * preparing, resetting, loading and servicing. A successful prepare must come before anything can
 * be built.
 */
#include "DSP/Cabinet/CabIrSlot.h"

#include "DSP/Cabinet/CabImpulseResponse.h"
#include "DSP/Cabinet/FactoryCabCatalogue.h"

#include <algorithm>
#include <cmath>

namespace
{
// The swap crossfade aims at crossfadeSeconds but is kept inside these bounds at odd rates.
constexpr double minCrossfadeSeconds = 0.003;
constexpr double maxCrossfadeSeconds = 0.01;
// Fallback for computing the crossfade before a valid rate is known.
constexpr double defaultSampleRate = 48000.0;
// Never fewer entries, so that a short ramp still has a table that reads past its end safely.
constexpr int minCrossfadeTableSize = 2048;
constexpr int crossfadeTablePadding = 8;

// Factory numbers count from 1. An empty catalogue still yields 1, so the stored number stays
// valid and buildFactory is the one to report that there is nothing to build.
int clampFactoryNumber (int number) noexcept
{
    const auto count = std::max (1, (int) getFactoryCabCatalogue().size());
    return number < 1 ? 1 : std::min (number, count);
}

// At 48 kHz the bounds are 144 and 480 samples. At very low rates both can round to the same
// count, so the upper one is kept at least one above the lower: at 100 Hz they become 1 and 2. The
// result is at least 1, which the division in the table needs.
int computeCrossfadeLength (double sampleRate) noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : defaultSampleRate;
    const auto shortest = std::max (1, (int) std::round (minCrossfadeSeconds * rate));
    const auto longest = (int) std::round (maxCrossfadeSeconds * rate);
    const auto wanted = (int) std::round (CabIrSlot::crossfadeSeconds * rate);

    return wanted >= shortest ? std::min (std::max (longest, shortest + 1), wanted) : shortest;
}
} // namespace

//==============================================================================
bool CabIrSlot::Request::selectsSameAs (const Request& other) const noexcept
{
    if (isUser != other.isUser)
        return false;

    // Only the index of the chosen kind counts. Two requests for user entry 2 are the same even if
    // one carries factory number 3 and the other 5, because the factory number is merely
    // remembered while a user response is selected.
    return isUser ? userIndex == other.userIndex : factoryIndex == other.factoryIndex;
}

CabIrSlot::CabIrSlot() = default;

// Convolvers can be owned in three places: the published box, the retired rings and the two
// playing positions. Each is emptied here, and process must have stopped by then because it does
// not take the lock.
CabIrSlot::~CabIrSlot()
{
    const std::lock_guard<std::mutex> lock (lifecycleLock);
    prepared = false;
    deletePublished();
    freeRetired();
    deleteConvolvers();
}

//==============================================================================
void CabIrSlot::setUserIRBank (const AmpCore::UserIRBank* bank) noexcept
{
    // Stores the pointer without taking ownership, so the bank must outlive the builds that read
    // it. Nothing is queued here; the new bank is consulted when a user response is next built or
    // the selection is next read.
    userBank.store (bank, std::memory_order_release);
}

void CabIrSlot::requestFactoryIndex (int number) noexcept
{
    const auto n = clampFactoryNumber (number);

    // The exchange both stores the number and detects a repeat, so calling this again with the
    // same value queues no further build.
    if (factoryIndex.exchange (n, std::memory_order_acq_rel) == n)
        return;

    // While a user response is selected the number is only remembered; selectFactoryIR queues it
    // later.
    if (userIndex.load (std::memory_order_acquire) != 0)
        return;

    enqueue ({ false, n, 0 });
}

void CabIrSlot::selectFactoryIR() noexcept
{
    // The index is written before the request is queued. In the other order a service could pop
    // the request, find that it differs from the current selection and schedule a needless
    // rebuild.
    userIndex.store (0, std::memory_order_release);
    enqueue ({ false, factoryIndex.load (std::memory_order_acquire), 0 });
}

void CabIrSlot::selectUserIR (int n) noexcept
{
    if (n < 1)
    {
        selectFactoryIR();
        return;
    }

    userIndex.store (n, std::memory_order_release);
    enqueue ({ true, factoryIndex.load (std::memory_order_acquire), n });
}

// Reads only atomics and the rings, without the lock. An untaken published box counts as work,
// because taking it will leave objects in the rings that a service has to free.
bool CabIrSlot::hasPendingWork() const noexcept
{
    return ! requests.isEmpty()
        || resyncPending.load (std::memory_order_acquire)
        || published.load (std::memory_order_acquire) != nullptr
        || retiredConvolvers.hasUnread()
        || retiredBoxes.hasUnread();
}

bool CabIrSlot::isReady() const
{
    const std::lock_guard<std::mutex> lock (lifecycleLock);
    return isReadyLocked();
}

// For callers that already hold lifecycleLock: std::mutex is not recursive, so calling isReady
// from them would lock it twice.
bool CabIrSlot::isReadyLocked() const
{
    return prepared
        && spec.sampleRate > 0.0 && spec.maximumBlockSize > 0 && spec.numChannels == 1
        && convolvers[0].load (std::memory_order_acquire) != nullptr
        && convolvers[1].load (std::memory_order_acquire) != nullptr
        && primeLength > 0
        && primeScratch.getNumChannels() == 1 && primeScratch.getNumSamples() >= primeLength
        && wetScratch.getNumChannels() == 1 && wetScratch.getNumSamples() >= (int) spec.maximumBlockSize
        && crossfadeLength > 0 && (int) crossfadeTable.size() >= crossfadeLength + 1;
}

//==============================================================================
void CabIrSlot::enqueue (const Request& request) noexcept
{
    // Full: the request is lost, but the next service rebuilds from the current selection.
    if (! requests.push (request))
        resyncPending.store (true, std::memory_order_release);
}

CabIrSlot::Request CabIrSlot::currentSelection() const noexcept
{
    const auto factory = factoryIndex.load (std::memory_order_acquire);
    const auto user = userIndex.load (std::memory_order_acquire);

    // A user index without a bank resolves to the factory response, while the index itself is kept
    // for when a bank is set.
    if (user > 0 && userBank.load (std::memory_order_acquire) != nullptr)
        return { true, factory, user };

    return { false, factory, 0 };
}

//==============================================================================
void CabIrSlot::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // The lock keeps out loading and servicing but not process, which reads the convolvers,
    // scratch buffers and table without it. The audio callback must therefore be stopped during
    // this call.
    const std::lock_guard<std::mutex> lock (lifecycleLock);
    prepared = false;
    spec = newSpec;

    // Written as a negated conjunction so that a NaN sample rate is rejected too. An unusable spec
    // releases everything and leaves the slot silent and not ready, so later loads and services
    // return early.
    if (! (spec.sampleRate > 0.0 && spec.maximumBlockSize > 0 && spec.numChannels == 1))
    {
        deleteConvolvers();
        deletePublished();
        freeRetired();
        hasIR.store (false, std::memory_order_release);
        clearFadeState();
        primeLength = 0;
        crossfadeLength = 0;
        wetScratch.setSize (1, 0);
        primeScratch.setSize (1, 0);
        crossfadeTable.clear();
        crossfadeTable.shrink_to_fit();
        return;
    }

    // Both positions get an empty convolver so that the readiness check passes before any response
    // is loaded. hasIR stays false, so process outputs silence meanwhile.
    delete convolvers[0].exchange (new CabConvolver(), std::memory_order_acq_rel);
    delete convolvers[1].exchange (new CabConvolver(), std::memory_order_acq_rel);

    const auto maxBlock = (int) spec.maximumBlockSize;
    wetScratch.setSize (1, maxBlock);
    wetScratch.clear();
    primeLength = std::max (1, maxBlock);
    primeScratch.setSize (1, primeLength);
    primeScratch.clear();

    crossfadeLength = computeCrossfadeLength (spec.sampleRate);
    crossfadeTable.assign ((size_t) std::max (crossfadeLength + crossfadeTablePadding, minCrossfadeTableSize), 0.0f);

    // Raised-cosine weight of the incoming convolver: 0 at the first entry, 0.5 halfway, just
    // under 1 at the last. Entries from crossfadeLength on stay 0 and are not read, since
    // processCrossfade uses 1 from there.
    for (int i = 0; i < crossfadeLength; ++i)
        crossfadeTable[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i / (float) crossfadeLength * juce::MathConstants<float>::pi);

    resetLocked();
    prepared = true;
}

void CabIrSlot::reset()
{
    const std::lock_guard<std::mutex> lock (lifecycleLock);
    resetLocked();
}

// Needs lifecycleLock held and process stopped, as it writes plain fields that the audio thread
// uses. The convolvers keep their taps and lose only their input history, but with hasIR false
// they stay unheard until a new response is loaded.
void CabIrSlot::resetLocked()
{
    deletePublished();
    freeRetired();

    for (auto& position : convolvers)
        if (auto* convolver = position.load (std::memory_order_acquire))
            convolver->reset();

    hasIR.store (false, std::memory_order_release);
    playing = {};
    activeIsFirst = true;
    // Only the factory number returns to 1. userIndex is left alone, so a user selection survives
    // a reset and the next service, finding nothing loaded, builds it again.
    factoryIndex.store (1, std::memory_order_release);
    requests.drain();
    resyncPending.store (false, std::memory_order_release);
    clearFadeState();
    wetScratch.clear();
}

// Loads a response at once instead of through the published pointer. It deletes the current
// convolvers and writes the fade state directly, so process must not run at the same time.
void CabIrSlot::loadInitial (int factoryNumber)
{
    const std::lock_guard<std::mutex> lock (lifecycleLock);

    if (! isReadyLocked())
        return;

    const auto n = clampFactoryNumber (factoryNumber);
    const auto user = userIndex.load (std::memory_order_acquire);
    std::unique_ptr<LoadedIR> first, second;
    Request loaded { false, n, 0 };

    if (user > 0 && userBank.load (std::memory_order_acquire) != nullptr)
    {
        first = buildUser (user);
        // Each convolver carries its own stream history, so the two positions need separate
        // objects and the response is built twice.
        second = first != nullptr ? buildUser (user) : nullptr;
        loaded = { true, n, user };

        if (first == nullptr || second == nullptr)
        {
            // Play the factory cabinet for now; the next service tries the user file again.
            first.reset();
            second.reset();
            loaded = { false, n, 0 };
            resyncPending.store (true, std::memory_order_release);
        }
    }

    if (first == nullptr)
    {
        first = buildFactory (n);
        second = first != nullptr ? buildFactory (n) : nullptr;
    }

    // Both builds must succeed before anything is replaced; on failure the convolvers and the
    // playing state remain as they were.
    if (first == nullptr || second == nullptr)
        return;

    delete convolvers[0].exchange (first->convolver.release(), std::memory_order_acq_rel);
    delete convolvers[1].exchange (second->convolver.release(), std::memory_order_acq_rel);
    activeIsFirst = true;
    crossfadeSamples = crossfadePosition = 0;
    // A box left over from an earlier service would otherwise be taken by the next process call
    // and replace the response just loaded.
    deletePublished();
    requests.drain();
    factoryIndex.store (n, std::memory_order_release);

    // A selection that another thread made during the load was drained with the ring.
    if (! loaded.selectsSameAs (currentSelection()))
        resyncPending.store (true, std::memory_order_release);

    fadeInPending = true;
    fadeInRemaining = fadeInLength = 0;
    fadeInGain = 0.0f;
    playing = loaded;
    hasIR.store (true, std::memory_order_release);
}

// Builds at most one response per call, so several queued selections need several calls, each
// waiting until the audio thread has taken the previous box.
void CabIrSlot::serviceRequests()
{
    const std::lock_guard<std::mutex> lock (lifecycleLock);
    // Freed before the early returns below, because takePublished postpones a swap while either
    // ring is full.
    freeRetired();

    if (! isReadyLocked())
        return;

    // The audio thread has not taken the previous convolver yet: the request stays queued.
    if (published.load (std::memory_order_acquire) != nullptr)
        return;

    Request request;

    if (requests.pop (request))
    {
        // Producers on several threads may queue in another order than they wrote the selection; if
        // the last queued request is not the selection they left, rebuild that next.
        if (requests.isEmpty() && ! request.selectsSameAs (currentSelection()))
            resyncPending.store (true, std::memory_order_release);
    }
    else
    {
        // The flag is read only once the queue is empty and is cleared before the build, so a
        // resync asked for during the build is kept for the next call.
        const auto resync = resyncPending.exchange (false, std::memory_order_acq_rel);

        // With nothing loaded the current selection is built even without the flag, so a failed
        // first build is tried again at each service.
        if (hasIR.load (std::memory_order_acquire) && ! resync)
            return;

        request = currentSelection();
    }

    auto box = build (request);

    if (box == nullptr)
    {
        if (request.isUser)
            userBuildFailed (request.userIndex);

        // A failed build leaves the response that is playing untouched.
        return;
    }

    LoadedIR* expected = nullptr;

    // Ownership passes to the audio thread only if the exchange succeeds; otherwise the unique_ptr
    // still deletes the box. From here on playing names the offered response, even before process
    // has taken it.
    if (published.compare_exchange_strong (expected, box.get(), std::memory_order_acq_rel))
    {
        box.release();
        playing = request;
    }
}

void CabIrSlot::userBuildFailed (int n)
{
    // The selection goes back to what plays, so that neither the selector nor a saved state names a
    // response that is not heard; a selection another thread made meanwhile stays. What plays is the
    // factory cabinet when nothing is loaded, or when the entry that plays is the one that failed (a
    // replaced bank no longer holds it).
    const auto playsUser = hasIR.load (std::memory_order_acquire) && playing.isUser && playing.userIndex != n;
    auto expected = (int32_t) n;

    // If user entry 2 plays and entry 5 fails, the index goes from 5 back to 2. If the factory
    // cabinet plays it goes to 0. The exchange fails, and nothing more is done, when another
    // thread has already moved the selection away from 5.
    if (! userIndex.compare_exchange_strong (expected, playsUser ? playing.userIndex : 0, std::memory_order_acq_rel))
        return;

    failedUserIndex.store (n, std::memory_order_release);

    // Going back to the factory may still need a build: if factory 1 plays but number 3 was
    // requested while the user entry was selected, the two differ and 3 is built next.
    if (! hasIR.load (std::memory_order_acquire) || ! playing.selectsSameAs (currentSelection()))
        resyncPending.store (true, std::memory_order_release);
}

//==============================================================================
std::unique_ptr<CabIrSlot::LoadedIR> CabIrSlot::buildConvolver (const float* samples, int numSamples, double sampleRate)
{
    const auto taps = CabImpulseResponse::prepare (samples, numSamples, sampleRate, spec.sampleRate);

    if (taps.empty())
        return {};

    auto box = std::make_unique<LoadedIR>();
    box->convolver = std::make_unique<CabConvolver> (taps.data(), (int32_t) taps.size());
    // Primed before it is offered, while this thread is still its sole owner.
    prime (*box->convolver);
    return box;
}

std::unique_ptr<CabIrSlot::LoadedIR> CabIrSlot::build (const Request& request)
{
    return request.isUser ? buildUser (request.userIndex) : buildFactory (request.factoryIndex);
}

std::unique_ptr<CabIrSlot::LoadedIR> CabIrSlot::buildFactory (int number)
{
    const auto& catalogue = getFactoryCabCatalogue();

    // The build depends on the host rate in spec and on the priming buffer, so an unprepared slot
    // builds nothing.
    if (! isReadyLocked() || catalogue.empty())
        return {};

    // The number is limited again and turned into a zero-based position: number 1 is entry 0, and
    // one beyond the end selects the last entry.
    const auto& entry = catalogue[(size_t) (juce::jlimit (1, (int) catalogue.size(), number) - 1)];
    const auto decoded = CabImpulseResponse::decode (entry.data, entry.size);

    if (decoded.samples.getNumSamples() == 0)
        return {};

    return buildConvolver (decoded.samples.getReadPointer (0), decoded.samples.getNumSamples(), decoded.sampleRate);
}

std::unique_ptr<CabIrSlot::LoadedIR> CabIrSlot::buildUser (int n)
{
    const auto* bank = userBank.load (std::memory_order_acquire);

    if (! isReadyLocked() || bank == nullptr)
        return {};

    const auto list = bank->getList();

    // An index outside the list, for instance after a shorter bank was set, gives no box. Unlike a
    // factory number it is not limited to the nearest entry, so the caller can report the failure.
    if (n < 1 || n > (int) list->size())
        return {};

    const auto& ir = (*list)[(size_t) (n - 1)];
    const auto numSamples = ir.samples.getNumSamples();

    // The bank may hold what an older decoder accepted without limits; such a file is never built.
    if (AmpCore::UserIRBank::checkLimits (ir.name, ir.sampleRate, ir.samples.getNumChannels(), numSamples)
            .isNotEmpty())
        return {};

    if (ir.samples.getNumChannels() < 1 || numSamples == 0)
        return {};

    return buildConvolver (ir.samples.getReadPointer (0), numSamples, ir.sampleRate);
}

// One silent block touches every buffer of the new convolver on this thread, so the audio thread's
// first block with it does not pay for the first use of its memory.
void CabIrSlot::prime (CabConvolver& convolver)
{
    if (primeLength > 0 && primeScratch.getNumSamples() >= primeLength)
    {
        juce::ScopedNoDenormals noDenormals;
        primeScratch.clear();
        convolver.process (primeScratch.getWritePointer (0), primeLength);
    }

    // The silent block may end inside a tick: 100 samples leave the position at 36 of 64. The
    // reset puts the convolver back at the start of its tick grid with an empty history.
    convolver.reset();
    primeScratch.clear();
}

void CabIrSlot::freeRetired() noexcept
{
    retiredConvolvers.freeAll();
    retiredBoxes.freeAll();
}

void CabIrSlot::deletePublished() noexcept
{
    // The exchange decides who owns the box: either this call or takePublished receives the
    // pointer, and the other gets null.
    delete published.exchange (nullptr, std::memory_order_acq_rel);
}

void CabIrSlot::deleteConvolvers() noexcept
{
    for (auto& position : convolvers)
        delete position.exchange (nullptr, std::memory_order_acq_rel);
}

void CabIrSlot::clearFadeState() noexcept
{
    fadeInPending = false;
    fadeInRemaining = fadeInLength = 0;
    fadeInGain = 0.0f;
    crossfadeSamples = crossfadePosition = 0;
}

//==============================================================================
void CabIrSlot::takePublished() noexcept
{
    // No box is taken during a crossfade, since the standby position it would go to is still being
    // heard. The relaxed load is a cheap test for each block; the exchange below does the
    // synchronising.
    if (crossfadeSamples > 0 || published.load (std::memory_order_relaxed) == nullptr)
        return;

    // A swap retires one convolver and one box. Without room for both the swap waits for the
    // message thread to free the rings, so nothing is ever dropped and leaked.
    if (! retiredConvolvers.hasRoom() || ! retiredBoxes.hasRoom())
        return;

    auto* box = published.exchange (nullptr, std::memory_order_acq_rel);

    // A thread calling deletePublished may have removed the box since the first look.
    if (box == nullptr)
        return;

    auto* incoming = box->convolver.release();
    // The emptied box goes to a ring rather than being deleted, because freeing memory does not
    // belong on the audio thread.
    retiredBoxes.push (box);

    if (incoming == nullptr)
        return;

    // Nothing has been heard yet, so there is nothing to crossfade from: the convolver goes
    // straight into the active position and starts with a fade-in.
    if (! hasIR.load (std::memory_order_relaxed))
    {
        if (auto* replaced = convolvers[(size_t) activePosition()].exchange (incoming, std::memory_order_acq_rel))
            retiredConvolvers.push (replaced);

        crossfadeSamples = crossfadePosition = 0;
        hasIR.store (true, std::memory_order_release);
        fadeInPending = true;
        fadeInRemaining = fadeInLength = 0;
        fadeInGain = 0.0f;
        return;
    }

    // The new convolver takes the standby position, displacing the one that faded out in an
    // earlier swap, while the active one plays on through the crossfade.
    if (auto* replaced = convolvers[(size_t) (1 - activePosition())].exchange (incoming, std::memory_order_acq_rel))
        retiredConvolvers.push (replaced);

    crossfadeSamples = crossfadeLength;
    crossfadePosition = 0;
}

void CabIrSlot::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    auto& output = context.getOutputBlock();

    // Comes before the hasIR test because taking the first response is what sets that flag, so it
    // is heard in this same block.
    takePublished();

    if (! hasIR.load (std::memory_order_relaxed))
    {
        output.clear();
        return;
    }

    // Loading only raises the flag; the length is worked out here from the current rate and is at
    // least one sample.
    if (fadeInPending)
    {
        fadeInPending = false;
        fadeInGain = 0.0f;
        fadeInLength = fadeInRemaining = std::max (1, (int) (spec.sampleRate * fadeInSeconds));
    }

    if (crossfadeSamples > 0)
    {
        processCrossfade (context);
        return;
    }

    auto* active = convolvers[(size_t) activePosition()].load (std::memory_order_relaxed);

    if (active == nullptr || output.getNumChannels() != 1)
    {
        output.clear();
        return;
    }

    active->process (output.getChannelPointer (0), (int32_t) output.getNumSamples());
    applyFadeIn (output);
}

// The gain is applied before it is advanced, so the fade starts at exactly 0. A fade of four
// samples uses 0, 0.25, 0.5 and 0.75, and what follows is left unscaled. Gain and remaining count
// persist, so a fade can span several blocks.
void CabIrSlot::applyFadeIn (juce::dsp::AudioBlock<float>& block) noexcept
{
    if (fadeInRemaining <= 0)
        return;

    const auto count = std::min (fadeInRemaining, (int32_t) block.getNumSamples());
    const auto step = 1.0f / (float) std::max (1, fadeInLength);

    for (int i = 0; i < count; ++i)
    {
        const auto gain = juce::jlimit (0.0f, 1.0f, fadeInGain);

        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            block.getChannelPointer (channel)[i] *= gain;

        fadeInGain = std::min (1.0f, fadeInGain + step);
    }

    fadeInRemaining -= count;

    if (fadeInRemaining == 0)
    {
        fadeInLength = 0;
        fadeInGain = 0.0f;
    }
}

void CabIrSlot::processCrossfade (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& output = context.getOutputBlock();
    const auto numSamples = (int) output.getNumSamples();

    // The scratch buffer holds one block of the prepared maximum size and cannot grow here without
    // allocating. A block that does not fit is silenced and the crossfade keeps its position.
    if (output.getNumChannels() != 1 || numSamples > wetScratch.getNumSamples())
    {
        output.clear();
        return;
    }

    auto* active = convolvers[(size_t) activePosition()].load (std::memory_order_relaxed);
    auto* standby = convolvers[(size_t) (1 - activePosition())].load (std::memory_order_relaxed);

    if (active == nullptr || standby == nullptr)
    {
        output.clear();
        crossfadeSamples = crossfadePosition = 0;
        return;
    }

    auto* out = output.getChannelPointer (0);
    auto* wet = wetScratch.getWritePointer (0);
    // Both convolvers work in place and need the same dry input, so it is copied before the active
    // one overwrites it.
    juce::FloatVectorOperations::copy (wet, out, numSamples);

    active->process (out, numSamples);
    // The incoming convolver starts without history, so its tail builds up while its weight is
    // still low.
    standby->process (wet, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = crossfadePosition + i;
        // A crossfade may end inside a block: with 240 samples and a block of 256, samples 240 to
        // 255 use weight 1 and contain only the new response.
        const auto t = p < crossfadeSamples ? crossfadeTable[(size_t) p] : 1.0f;
        const auto mixed = t * wet[i] + (1.0f - t) * out[i];
        // A NaN or infinity from either convolver reaches the sum even at weight 0, since 0 times
        // either is NaN; such a sample is output as 0.
        out[i] = std::isfinite (mixed) ? mixed : 0.0f;
    }

    // A fade-in still running goes on through the crossfade: pausing it would play the crossfade at
    // full level and drop back to the fade's level afterwards.
    applyFadeIn (output);
    crossfadePosition += numSamples;

    if (crossfadePosition >= crossfadeSamples)
    {
        // The roles switch without moving any pointer. The old convolver stays in what is now the
        // standby position until the next swap retires it.
        activeIsFirst = ! activeIsFirst;
        crossfadeSamples = crossfadePosition = 0;
        wetScratch.clear();
    }
}
