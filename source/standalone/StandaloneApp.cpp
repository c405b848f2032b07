#include "FixedSizeWindow.h"
#include "QuitSignals.h"

namespace vuskcomp::standalone
{

/** The Standalone application: JUCE's plug-in holder in a window of fixed size, with the same
    settings file as JUCE's default Standalone application, saved on every way out: the close
    button, the desktop's quit request, and SIGTERM, SIGINT or SIGHUP.
*/
class VuskCompStandaloneApp final : public juce::JUCEApplication
{
public:
    VuskCompStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
#if JUCE_LINUX || JUCE_BSD
        quitSignals = std::make_unique<QuitSignals> ([this] (int) { systemRequestedQuit(); });
#endif

        auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false);

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // Nowhere to show a window: run the plug-in without one.
            pluginHolder = std::move (holder);
            return;
        }

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel()
                                    .findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<FixedSizeWindow> (getApplicationName(), background, std::move (holder));
        mainWindow->fitOnScreen();
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        pluginHolder = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();

        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // An open dialog gets the chance to close first; then ask again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<FixedSizeWindow> mainWindow;
};

} // namespace vuskcomp::standalone

JUCE_CREATE_APPLICATION_DEFINE (vuskcomp::standalone::VuskCompStandaloneApp)
