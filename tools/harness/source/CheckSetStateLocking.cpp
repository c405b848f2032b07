/*
 * Loads the plug-in's VST3 module directly, without JUCE's hosting classes, and plays a host that
 * restores a preset while holding a lock. The component and controller are created from the
 * module's factory, connected, and given a handler whose restartComponent wants that same lock.
 * The state is saved and loaded back under the lock, where a restart call on the same thread
 * counts as a deadlock. After the lock is released, the message loop runs until the restart
 * arrives or three seconds pass. Teardown then undoes the set-up before the module is unloaded.
 */
#include "Checks.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Asks JUCE's header for the SDK's declarations only; without it the header also pulls in SDK
// source files.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace vuskcomp::harness
{

namespace
{
using namespace Steinberg;

/** The component handler of a host that loads a preset as Ardour 7.3 does: it holds its
    plug-in lock across IComponent::setState and IEditController::setComponentState, and its
    restartComponent takes the same lock. The lock checks errors, so that the restart the
    host would wait for forever is counted instead. */
class LockingComponentHandler final : public Vst::IComponentHandler
{
public:
    LockingComponentHandler()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init (&attributes);
        // With this type, locking again on the thread that already owns the mutex returns EDEADLK
        // instead of hanging, which is what restartComponent relies on.
        pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init (&lock, &attributes);
        // The mutex keeps its own settings once initialised, so the attributes can go at once.
        pthread_mutexattr_destroy (&attributes);
    }

    ~LockingComponentHandler() { pthread_mutex_destroy (&lock); }

    LockingComponentHandler (const LockingComponentHandler&) = delete;
    LockingComponentHandler& operator= (const LockingComponentHandler&) = delete;

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            // A successful query hands out a reference, which the caller gives back through
            // release().
            addRef();
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    // Reaching zero deletes nothing: the handler is a local variable of the check, and its scope
    // decides its lifetime.
    uint32 PLUGIN_API release() override { return (uint32) --references; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // EDEADLK comes back only when this very thread is inside withHostLock. A call from
        // another thread waits here until the lock is free and then counts as an ordinary restart.
        if (pthread_mutex_lock (&lock) == EDEADLK)
        {
            // Returns without unlocking, because the failed attempt did not take the lock; it
            // still belongs to withHostLock further up the stack.
            ++deadlocks;
            return kResultOk;
        }

        // Flags from several restarts are combined, so a later call cannot hide
        // kParamValuesChanged from an earlier one.
        restartFlags |= flags;
        ++restarts;
        pthread_mutex_unlock (&lock);
        return kResultOk;
    }

    /** Calls fn with the host's plug-in lock held, as the host's preset load does. */
    template <typename Fn>
    void withHostLock (Fn&& fn)
    {
        pthread_mutex_lock (&lock);
        fn();
        pthread_mutex_unlock (&lock);
    }

    // Atomic because restartComponent may come from any thread, while the check reads these
    // without taking the lock.
    std::atomic<int> restarts { 0 }, deadlocks { 0 };
    std::atomic<int32> restartFlags { 0 };

private:
    pthread_mutex_t lock;
    std::atomic<int> references { 1 };
};

// Returns null for a null object or an unsupported interface. Otherwise the result carries its own
// reference, which the caller must release.
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

/** The VST3 module of the bundle, loaded the way a host loads it, and its factory. */
class Vst3Module final
{
public:
    // Reports problems through error instead of throwing. An empty error afterwards means that
    // factory can be used; each early return leaves the members in a state the destructor can
    // handle.
    explicit Vst3Module (const juce::File& bundle)
    {
        // Searches all folders below Contents, so the architecture folder's name need not be
        // known; the first match is used.
        const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

        if (binaries.isEmpty())
        {
            error = "no binary in " + bundle.getFullPathName();
            return;
        }

        // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
        // keeps the module's symbols out of later lookups by other libraries.
        handle = dlopen (binaries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = "dlopen failed: " + juce::String (dlerror());
            return;
        }

        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        auto* entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

        // The order matters: ModuleEntry is called only if both symbols exist, and the factory is
        // requested only after it has returned true.
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
        {
            error = "the module has no working ModuleEntry and GetPluginFactory";
            return;
        }

        // Remembers that ModuleEntry succeeded, so that the destructor calls ModuleExit only as
        // its counterpart.
        entered = true;
        factory = getFactory();

        if (factory == nullptr)
            error = "GetPluginFactory returned nothing";
    }

    // Goes backwards through the constructor's steps. The factory's code lives in the module, so
    // it has to be released before ModuleExit and dlclose.
    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();

        if (handle != nullptr)
            dlclose (handle);
    }

    // A copy would release the factory and close the handle a second time.
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    /** The first audio effect's class ID. */
    bool findEffect (TUID cid) const
    {
        // A null factory ends the loop at once, and the result is false.
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info;

            // The factory lists other classes too, such as edit controllers, so the category
            // decides and not the position.
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                // TUID is a plain array of 16 bytes, which cannot be assigned.
                std::memcpy (cid, info.cid, sizeof (TUID));
                return true;
            }
        }

        return false;
    }

    // Unlike findEffect, this needs a factory that is not null. The caller owns the returned
    // reference.
    template <typename Interface>
    Interface* create (const TUID cid) const
    {
        void* object = nullptr;
        return factory->createInstance (cid, Interface::iid, &object) == kResultOk ? static_cast<Interface*> (object) : nullptr;
    }

    IPluginFactory* factory = nullptr;
    juce::String error;

private:
    void* handle = nullptr;
    bool entered = false;
};
} // namespace

void checkSetStateLocking (CheckContext& ctx)
{
    auto& outcome = ctx.outcome;

    if (! ctx.isVst3())
    {
        outcome.note ("a VST3 host's preset load only: nothing to check in " + ctx.host.getFormatName());
        return;
    }

    // Declared before everything made from it, so it is destroyed last and the module stays loaded
    // until the objects are released.
    Vst3Module module (ctx.host.getBundle());

    if (! outcome.expect (module.error.isEmpty(), module.error))
        return;

    TUID componentId {}, controllerId {};

    if (! outcome.expect (module.findEffect (componentId), "the factory has no audio effect class"))
        return;

    auto* component = module.create<Vst::IComponent> (componentId);

    if (! outcome.expect (component != nullptr && component->initialize (nullptr) == kResultOk, "the component does not initialise"))
        return;

    Vst::IEditController* controller = nullptr;

    // Without a controller class the pointer stays null and the next expectation fails.
    if (component->getControllerClassId (controllerId) == kResultOk)
        controller = module.create<Vst::IEditController> (controllerId);

    if (! outcome.expect (controller != nullptr && controller->initialize (nullptr) == kResultOk, "the edit controller does not initialise"))
    {
        component->terminate();
        component->release();
        return;
    }

    auto* componentPoint = queryFrom<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);

    // Connection points are optional, so the two are linked only when both sides have one; the
    // teardown tests the same condition.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    LockingComponentHandler handler;
    controller->setComponentHandler (&handler);

    // A preset: the component's state as it is, saved, then loaded back under the host's lock.
    auto* stream = new MemoryStream();
    outcome.expect (component->getState (stream) == kResultOk, "getState failed");
    // Restarts caused by the set-up are left out of the count: with 1 before and 3 at the end, the
    // note reports 2.
    const auto restartsBefore = handler.restarts.load();

    handler.withHostLock ([&] {
        // getState left the position at the end of the data, and setState moves it again, so the
        // stream is rewound before each read.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        component->setState (stream);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
    });

    outcome.expect (handler.deadlocks == 0,
                    juce::String (handler.deadlocks.load()) + " restartComponent call(s) from inside setState/setComponentState: a host that holds its lock there (Ardour 7.3) freezes");

    // The host still learns that the values changed, once it has let go of its lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);

    // A restart put off to the message loop can arrive only while messages are pumped on this
    // thread, so waiting without pumping would miss it.
    while (handler.restarts == restartsBefore && std::chrono::steady_clock::now() < deadline)
    {
        pumpMessages (10);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    outcome.expect ((handler.restartFlags & Vst::kParamValuesChanged) != 0,
                    "no restartComponent with kParamValuesChanged reached the host after the preset load");
    outcome.note (juce::String (handler.restarts.load() - restartsBefore) + " restart(s) after the preset load, flags " + juce::String::toHexString ((int) handler.restartFlags.load()));

    // The controller has to let go of the handler before that local variable goes out of scope.
    controller->setComponentHandler (nullptr);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    // These give back the references taken by queryFrom, separately from those on the component
    // and controller.
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controllerPoint != nullptr)
        controllerPoint->release();

    // The stream was created with one reference of its own, so this release frees it unless the
    // plug-in still holds another.
    stream->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
}

} // namespace vuskcomp::harness
