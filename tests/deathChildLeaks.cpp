// Linked into the test programs of the sanitizer build only. A death test runs
// the code under test in a forked child that ends through the fatal-error exit;
// a leak check there finds only what the stopped operation held, and costs a
// scan of the whole heap per case. The test program itself is still checked.
#include <unistd.h>

static const pid_t testProcess = getpid();

extern "C" int __lsan_is_turned_off()
{
    return getpid() != testProcess;
}
