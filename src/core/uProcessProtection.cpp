#include "uProcessProtection.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void ProtectProcess() noexcept
{
    // The limit comes first: a crash between the two calls must not write a core file either.
    const rlimit noCore{0, 0};
    (void)setrlimit(RLIMIT_CORE, &noCore);
    (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
