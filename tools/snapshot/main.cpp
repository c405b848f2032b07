// vuskcomp-snapshot OUT.png
// Renders a fresh processor's editor, at its default state, into a PNG file.
//
// The editor gets a throw-away settings file (AUTO on, as on a first opening) and a version
// file address on this machine where nothing answers, so the tool never touches the user's
// settings or the update server. It renders at once, with the footer as a user first sees it.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <iostream>
#include <memory>

namespace
{
int writeSnapshot (const juce::File& file)
{
    const juce::TemporaryFile settingsFile (".settings");
    vuskcomp::VuskCompAudioProcessorEditor::Environment environment;
    environment.settingsFile = settingsFile.getFile();
    environment.versionFileUrl = juce::URL ("http://127.0.0.1:9/");

    vuskcomp::VuskCompAudioProcessor processor;
    auto editor = std::make_unique<vuskcomp::VuskCompAudioProcessorEditor> (processor, environment);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor.reset();

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "Could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vuskcomp-snapshot OUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceGui;
    const auto result = writeSnapshot (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
