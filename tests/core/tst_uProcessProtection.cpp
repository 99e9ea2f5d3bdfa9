// The protection the program gives itself at start, seen from inside the process.
#include "core/uProcessProtection.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

TEST(ProcessProtection, TheProcessIsNotDumpableAndWritesNoCoreFile)
{
    // Whatever the test runner allowed before, the process and the programs it starts get no core file.
    rlimit core = {};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = core.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
    ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);

    ProtectProcess();

    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, rlim_t{0});
    // The hard limit too: nothing in the process can raise it again.
    EXPECT_EQ(core.rlim_max, rlim_t{0});
}

} // namespace
