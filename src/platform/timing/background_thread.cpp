#include "platform/timing/background_thread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Niceness added to the thread's: its share of a busy CPU falls to about a tenth.
constexpr int kBackgroundNice = 10;

}  // namespace

void LowerThreadPriority()
{
    // On Linux a thread id names the thread alone here.
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), now + kBackgroundNice);
}
