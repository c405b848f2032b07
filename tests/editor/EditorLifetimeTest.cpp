#include "EditorTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Sanitizers bring their own operator new; the count is then not kept and the test skips.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define VUSKCOMP_COUNT_BLOCKS 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define VUSKCOMP_COUNT_BLOCKS 0
    #endif
#endif
#ifndef VUSKCOMP_COUNT_BLOCKS
    #define VUSKCOMP_COUNT_BLOCKS 1
#endif

namespace
{
// Blocks handed out by operator new and not yet returned, over all threads. The allocator's
// own statistics are no use here: its per-thread caches count freed blocks as in use.
std::atomic<long long> liveBlocks { 0 };
} // namespace

#if VUSKCOMP_COUNT_BLOCKS
// The other forms of new and delete in the standard library route through these two.
void* operator new (std::size_t size)
{
    if (auto* block = std::malloc (size == 0 ? 1 : size))
    {
        liveBlocks.fetch_add (1, std::memory_order_relaxed);
        return block;
    }
    throw std::bad_alloc();
}

void operator delete (void* block) noexcept
{
    if (block != nullptr)
    {
        liveBlocks.fetch_sub (1, std::memory_order_relaxed);
        std::free (block);
    }
}

void operator delete (void* block, std::size_t) noexcept { ::operator delete (block); }
#endif

namespace
{
using editortest::pumpMessagesFor;

/** A host's audio thread: processes blocks of noise until told to stop. */
class AudioThread
{
public:
    explicit AudioThread (vuskcomp::VuskCompAudioProcessor& p)
        : thread ([this, &p] {
              auto block = testhelpers::noise (2, 512, 0.8f);
              juce::MidiBuffer midi;
              while (! stop.load())
              {
                  p.processBlock (block, midi);
                  blocks.fetch_add (1);
              }
          })
    {
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** Opens the editor the way a host does, lets it run its timer and async updates, closes it. */
void openAndClose (vuskcomp::VuskCompAudioProcessor& processor, int openForMs)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (processor.getActiveEditor(), editor.get());
    testhelpers::setPlain (processor, "ratio", (float) (juce::Random::getSystemRandom().nextInt (5)));
    pumpMessagesFor (openForMs);
    editor.reset();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST (EditorLifetime, OpeningAndClosingWhileAudioRunsLeaksNothing)
{
    // Opened the host's way, the editor uses the per-user settings file: kept private here.
    editortest::ScopedPrivateHome home;
    ASSERT_TRUE (editortest::switchOffAutoCheckIn (home));

    auto processor = testhelpers::makePrepared();
    AudioThread audio (*processor);

    // Warm up first: fonts, the logo in the image cache and JUCE's singletons stay alive.
    for (int i = 0; i < 5; ++i)
        openAndClose (*processor, 10);
    pumpMessagesFor (20);

    const auto before = liveBlocks.load();
    long long oneEditor = 0;
    {
        auto editor = std::make_unique<vuskcomp::VuskCompAudioProcessorEditor> (*processor);
        oneEditor = liveBlocks.load() - before;
    }

    for (int i = 0; i < 50; ++i)
        openAndClose (*processor, 10);
    pumpMessagesFor (20);

    EXPECT_GT (audio.blocks.load(), 0);
    if (oneEditor == 0)
        GTEST_SKIP() << "allocations are not observable here (a tool replaced operator new)";

    EXPECT_EQ (liveBlocks.load() - before, 0) << "one editor holds " << oneEditor << " blocks";
}

TEST (EditorLifetime, ClosingWithUpdatesStillQueuedIsSafe)
{
    editortest::ScopedPrivateHome home;
    ASSERT_TRUE (editortest::switchOffAutoCheckIn (home));

    auto processor = testhelpers::makePrepared();
    AudioThread audio (*processor);

    // No message pumping at all: the timer and attachment updates are still queued when the
    // editor goes, and must not reach it afterwards.
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        std::thread automation ([&processor, i] {
            testhelpers::setPlain (*processor, "ratio", (float) (i % 5));
            testhelpers::setPlain (*processor, "mix", (float) (i % 2));
        });
        automation.join();
    }

    pumpMessagesFor (100);
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_GT (audio.blocks.load(), 0);
}
} // namespace
