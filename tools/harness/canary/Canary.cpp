// A deliberately misbehaving "audio" routine in a module of its own. The harness dlopens it
// like a plug-in binary and calls it under the real-time trap: if the trap does not see
// these calls, it would not see a plug-in's either.

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sched.h>
#include <unistd.h>
#include <vector>

extern "C" __attribute__ ((visibility ("default"))) float vuskcompHarnessCanaryProcess (const float* samples, int numSamples)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock (mutex);

    std::vector<float> copy (samples, samples + numSamples);

    auto* scratch = static_cast<float*> (std::malloc (sizeof (float) * (std::size_t) numSamples + 1));
    std::free (scratch);

    const timespec noTime { 0, 0 };
    nanosleep (&noTime, nullptr);
    usleep (0);
    sched_yield();

    float sum = 0.0f;
    for (const auto x : copy)
        sum += x;
    return sum;
}
