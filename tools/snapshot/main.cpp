// vuskcomp-snapshot OUT.png
// Renders a fresh processor's editor, at its default state, into a PNG file.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <iostream>
#include <memory>

namespace
{
int writeSnapshot (const juce::File& file)
{
    VuskCompAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "The processor made no editor\n";
        return 1;
    }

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
