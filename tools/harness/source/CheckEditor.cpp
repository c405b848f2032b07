#include "AudioThread.h"
#include "BlockProcessing.h"
#include "Checks.h"
#include "HostedParameters.h"
#include "Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vuskcomp::harness
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int editorWidth = 960, editorHeight = 420;

/** The window a host puts a plug-in editor in. It does not own the editor: the host
    deletes that itself, after taking it out of the window. */
class HostWindow final : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("vuskcomp-harness", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }

    /** Hides the window and lets the window system's last events play out before the
        window goes. JUCE's X11 embedding (LV2 editors) answers a resize of the embedded
        window with a callback posted to the message loop that refers to the embedding
        component: it must run while that component still exists. */
    void hideAndSettle()
    {
        setVisible (false);
        pumpMessages (settleMs);

        // Then everything already posted, in order: a marker posted last has run when all
        // before it have. A few rounds, for callbacks posted while the previous ones ran.
        for (int round = 0; round < 3; ++round)
        {
            auto reached = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([reached] { reached->store (true); });

            for (int waitedMs = 0; waitedMs < 1000 && ! reached->load(); waitedMs += 5)
                pumpMessages (5);
        }
    }

    /** Runs the message loop until the editor has its size (the plug-in sets it from its own
        side, asynchronously for an embedded LV2 editor), at most a second. */
    static void waitForSize (const juce::Component& editor)
    {
        for (int waitedMs = 0; waitedMs < 1000 && (editor.getWidth() != editorWidth || editor.getHeight() != editorHeight);
             waitedMs += 10)
            pumpMessages (10);
    }

private:
    static constexpr int settleMs = 100;
};

/** Opens the editor in a window, lets it run for a moment, closes it and deletes it. */
bool openAndClose (CheckContext& ctx, juce::AudioPluginInstance& instance, int openMs, bool checkSize)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (! ctx.outcome.expect (editor != nullptr, "createEditorIfNeeded gave no editor"))
        return false;

    ctx.outcome.expect (instance.getActiveEditor() == editor.get(), "the open editor is not the active one");

    {
        HostWindow window (*editor);
        HostWindow::waitForSize (*editor);
        pumpMessages (openMs);

        if (checkSize)
            ctx.outcome.expect (editor->getWidth() == editorWidth && editor->getHeight() == editorHeight,
                                "editor is " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));

        window.hideAndSettle();
    }

    editor.reset();
    pumpMessages (5);
    return ctx.outcome.expect (instance.getActiveEditor() == nullptr, "an editor is still active after deletion");
}

/** Restores two states in turn from its own thread, as a host's loader might. */
class RestoreThread final : public juce::Thread
{
public:
    RestoreThread (juce::AudioPluginInstance& i, juce::MemoryBlock a, juce::MemoryBlock b, int n)
        : juce::Thread ("harness restore"), instance (i), first (std::move (a)), second (std::move (b)), count (n)
    {
    }

    void run() override
    {
        for (int i = 0; i < count && ! threadShouldExit(); ++i)
        {
            const auto& state = i % 2 == 0 ? first : second;
            instance.setStateInformation (state.getData(), (int) state.getSize());
            restored.store (i + 1);
        }
    }

    std::atomic<int> restored { 0 };

private:
    juce::AudioPluginInstance& instance;
    juce::MemoryBlock first, second;
    int count;
};

juce::MemoryBlock stateWithInput (CheckContext& ctx, float inputDb)
{
    auto source = ctx.createPrepared (sampleRate, blockSize);

    if (source == nullptr)
        return {};

    HostedParameters (*source, ctx.host.getFormat()).setPlain (ID::input, inputDb);
    auto signal = signals::noise (2, 4 * blockSize, 0.2f, 1);
    BlockProcessor (*source, blockSize).process (signal, blockSize);
    pumpMessages (50);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    return state;
}

void checkRestoreWithEditorOpen (CheckContext& ctx, juce::AudioPluginInstance& instance)
{
    const auto stateA = stateWithInput (ctx, 12.0f);
    const auto stateB = stateWithInput (ctx, 47.0f);

    if (stateA.isEmpty() || stateB.isEmpty())
        return;

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (! ctx.outcome.expect (editor != nullptr, "createEditorIfNeeded gave no editor"))
        return;

    AudioThread audio (instance, { blockSize, -1, false, 1 });
    constexpr int numRestores = 40;

    {
        HostWindow window (*editor);
        pumpMessages (100);
        audio.start();

        RestoreThread restorer (instance, stateA, stateB, numRestores);
        restorer.startThread();

        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (restorer.isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
            pumpMessages (10);

        ctx.outcome.expect (restorer.stopThread (1000), "restoring from a background thread did not finish in 60 s "
                                                        "(deadlock?), " +
                                                            juce::String (restorer.restored.load()) + " restores done");
        pumpMessages (200);
        window.hideAndSettle();
    }

    ctx.outcome.expect (audio.stop(), "the audio thread did not stop");
    editor.reset();
    pumpMessages (20);

    ctx.outcome.expect (audio.getDirtyBlocks() == 0, juce::String (audio.getDirtyBlocks()) + " blocks with non-finite or subnormal output during restores");

    // The last restore was stateB.
    auto signal = signals::noise (2, 4 * blockSize, 0.2f, 3);
    BlockProcessor (instance, blockSize).process (signal, blockSize);
    pumpMessages (50);

    const auto input = HostedParameters (instance, ctx.host.getFormat()).getPlain (ID::input);
    ctx.outcome.expect (std::abs (input - 47.0f) < 0.05f, "after the restores input is " + juce::String (input) + ", the last restored state has 47");
}
} // namespace

void checkEditor (CheckContext& ctx)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        ctx.outcome.skip ("no display (run under xvfb-run -a)");
        return;
    }

    auto instance = ctx.createPrepared (sampleRate, blockSize);

    if (instance == nullptr)
        return;

    ctx.outcome.expect (instance->hasEditor(), "the instance reports no editor");

    for (int i = 0; i < 25; ++i)
        if (! openAndClose (ctx, *instance, i == 0 ? 300 : 20, i == 0))
            return;

    {
        AudioThread audio (*instance, { blockSize, -1, false, 1 });
        audio.start();

        for (int i = 0; i < 15; ++i)
            if (! openAndClose (ctx, *instance, 40, false))
                break;

        ctx.outcome.expect (audio.stop(), "the audio thread did not stop");
        ctx.outcome.expect (audio.getBlocksProcessed() > 0, "no audio was processed while the editor opened and closed");
        ctx.outcome.expect (audio.getDirtyBlocks() == 0, juce::String (audio.getDirtyBlocks()) + " blocks with non-finite or subnormal output");
    }

    checkRestoreWithEditorOpen (ctx, *instance);
}

} // namespace vuskcomp::harness
