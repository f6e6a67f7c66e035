// Proves the audio thread never touches the heap: every allocation made on the
// processing thread while the flag is up is counted, through operator new and
// through malloc (JUCE's HeapBlock and AudioBuffer use malloc directly).
#include "EditorTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <thread>

namespace
{
thread_local bool countingThisThread = false;
int* volatile escapedPointer = nullptr;
std::atomic<long> allocationsSeen{0};

void noteAllocation() noexcept
{
    if (countingThisThread)
        allocationsSeen.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// Address and thread sanitizers own malloc; counting is off under them.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(__has_feature)
#define QUORVALE_COUNT_MALLOC 1
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer)
#define QUORVALE_COUNT_MALLOC 1
#endif
#endif

#if QUORVALE_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}

void* operator new (size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t size) { return operator new (size); }

void operator delete (void* p) noexcept { std::free (p); }

void operator delete[] (void* p) noexcept { std::free (p); }

void operator delete (void* p, size_t) noexcept { std::free (p); }

void operator delete[] (void* p, size_t) noexcept { std::free (p); }
#endif

namespace
{
// Every parameter the automation moves, by normalised value; a fixed seed
// makes a failure repeatable.
void automate (QuorvaleFXProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
    {
        if (random.nextInt (8) != 0)
            continue;
        parameter->setValueNotifyingHost (random.nextFloat());
    }
}

long allocationsWhileProcessing (int algorithmA, int algorithmB, int blocks, bool automateEveryBlock)
{
    QuorvaleFXProcessor processor;
    testing_support::TempoPlayHead tempo{120.0};
    processor.setPlayHead (&tempo);
    testing_support::selectAlgorithms (processor, algorithmA, algorithmB);
    testing_support::setParameter (processor, "drift", 0.7f);
    testing_support::setParameter (processor, "scale", 2.0f);
    processor.prepareToPlay (48000.0, 512);

    juce::Random random (algorithmA * 31 + algorithmB);
    auto input = testing_support::makeNoise (2, 512, 0.5f, algorithmA + 100);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    allocationsSeen = 0;
    for (int block = 0; block < blocks; ++block)
    {
        // Automation and MIDI arrive from the host side between blocks.
        if (automateEveryBlock || block % 16 == 0)
        {
            automate (processor, random);
            testing_support::selectAlgorithms (processor, algorithmA, algorithmB);
            tempo.bpm = random.nextInt (4) == 0 ? 0.0 : 40.0 + random.nextFloat() * 200.0;
        }
        if (block % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (40), (juce::uint8) 100), 3);
        if (block % 11 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt (36), (juce::uint8) 100), 5);
        if (block % 13 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 9);
        if (block % 97 == 0)
            processor.clearRequested = true;

        const auto size = block % 5 == 0 ? 1 + random.nextInt (512) : 512;
        buffer.setSize (2, size, false, false, true);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, size);

        // Now and then the top of the float range, which the input gain or an
        // algorithm's sums can overflow, so that mending runs on this thread.
        if (block % 29 == 0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, size / 2, std::numeric_limits<float>::max());

        std::thread audioThread (
            [&]
            {
                countingThisThread = true;
                processor.processBlock (buffer, midi);
                countingThisThread = false;
            });
        audioThread.join();
    }

    return allocationsSeen.load();
}
} // namespace

TEST (Realtime, ProcessingNeverAllocatesInAnyAlgorithmPair)
{
#if !QUORVALE_COUNT_MALLOC
    GTEST_SKIP() << "allocation counting is off under a sanitizer";
#endif
    // Every algorithm in slot A, each time with a different one in slot B.
    for (int a = 0; a < 11; ++a)
    {
        const auto b = (a + 3) % 12 - 1; // -1 is slot B off
        EXPECT_EQ (allocationsWhileProcessing (a, b, 300, true), 0) << "slot A " << a << ", slot B " << b;
    }
}

TEST (Realtime, ThousandsOfBlocksWithAutomationStayOffTheHeap)
{
#if !QUORVALE_COUNT_MALLOC
    GTEST_SKIP() << "allocation counting is off under a sanitizer";
#endif
    EXPECT_EQ (allocationsWhileProcessing (1, 8, 4000, false), 0);
}

TEST (Realtime, MendingAnOverflowedRecordStaysOffTheHeap)
{
#if !QUORVALE_COUNT_MALLOC
    GTEST_SKIP() << "allocation counting is off under a sanitizer";
#endif
    // Each record with a bad value in its recording, mended after a block
    // that came out not a number.
    auto engine = std::make_unique<SlotEngine>();
    engine->prepare (48000.0, 512);
    engine->rpls.delayLine.push (std::numeric_limits<float>::infinity());
    for (auto* ring : {&engine->glut.ring, &engine->cranes.ring, &engine->barcode.ring, &engine->reels.ring,
                       &engine->glaciers.ring, &engine->otis.ring, &engine->pools.pitchRing, &engine->amen.ring,
                       &engine->greyhole.ring, &engine->slicer.ring})
        ring->setSample (1, 1000, std::numeric_limits<float>::quiet_NaN());

    juce::AudioBuffer<float> block (2, 512);
    for (int algorithm = 0; algorithm < 11; ++algorithm)
    {
        block.clear();
        block.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());

        allocationsSeen = 0;
        std::thread audioThread (
            [&]
            {
                countingThisThread = true;
                engine->clearNonFinite (algorithm, block);
                countingThisThread = false;
            });
        audioThread.join();

        EXPECT_EQ (allocationsSeen.load(), 0) << "algorithm " << algorithm;
        EXPECT_EQ (block.getSample (0, 100), 0.0f) << "algorithm " << algorithm;
    }
    EXPECT_EQ (engine->glaciers.ring.getSample (1, 1000), 0.0f);
    EXPECT_EQ (engine->rpls.delayLine.sampleAt (0), 0.0f);
}

// Also run under ThreadSanitizer (without the count): the editor's tick reads
// what the automation and the block publish.
TEST (Realtime, AutomatingTheAlgorithmsWithTheEditorOpenStaysOffTheHeap)
{
    QuorvaleFXProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    editor_testing::OpenEditor open (processor);
    auto& content = open.content();

    auto* algorithm = processor.apvts.getParameter ("algorithm");
    auto* algorithmB = processor.apvts.getParameter ("algorithm_b");
    const auto input = testing_support::makeNoise (2, 256, 0.5f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (5);

    // Block 0 is not counted: JUCE allocates once on the first notification
    // of a parameter whose listener list just got its first listener, and the
    // combo boxes' attachments post their first update to the message queue.
    // Those updates are not delivered here, so the attachments post nothing
    // more and what is counted afterwards is the plug-in's own listener.
    for (int block = 0; block < 300; ++block)
    {
        const auto a = random.nextFloat();
        const auto b = random.nextFloat();
        buffer.makeCopyOf (input, true);
        if (block == 1)
            allocationsSeen = 0;

        // The host's automation reaches the parameters on its processing
        // thread, just before the block.
        std::thread audioThread (
            [&]
            {
                countingThisThread = true;
                algorithm->setValueNotifyingHost (a);
                algorithmB->setValueNotifyingHost (b);
                processor.processBlock (buffer, midi);
                countingThisThread = false;
            });
        audioThread.join();

        // The editor's next tick rebuilds the page for the new algorithms.
        content.timerCallback();
        ASSERT_EQ (content.curAlgoA, processor.getAlgorithmIndex (0)) << "block " << block;
        ASSERT_EQ (content.curAlgoB, processor.getAlgorithmIndex (1)) << "block " << block;
    }

#if QUORVALE_COUNT_MALLOC
    EXPECT_EQ (allocationsSeen.load(), 0);
#endif
}

TEST (Realtime, TheCounterSeesAnAllocationOnTheAudioThread)
{
#if !QUORVALE_COUNT_MALLOC
    GTEST_SKIP() << "allocation counting is off under a sanitizer";
#endif
    allocationsSeen = 0;
    std::thread thread (
        []
        {
            countingThisThread = true;
            juce::AudioBuffer<float> buffer (2, 100);
            escapedPointer = new int (3);
            delete escapedPointer;
            countingThisThread = false;
        });
    thread.join();
    EXPECT_GE (allocationsSeen.load(), 2);
}
