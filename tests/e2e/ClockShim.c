// A clock for the real program, loaded with LD_PRELOAD: every call of time() returns the next
// moment of a series, so that two readings of the clock never agree when the step is long.
//
//   KALMENO_CLOCK_START  the first moment, in seconds since the epoch
//   KALMENO_CLOCK_STEP   seconds between one call and the next
//
// Without KALMENO_CLOCK_START the real clock answers.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static atomic_long calls;

time_t time(time_t* out) {
    const char* start = getenv("KALMENO_CLOCK_START");
    time_t now;
    if (start == NULL) {
        // dlsym hands out an object pointer; copied into the function pointer byte for byte.
        time_t (*real)(time_t*) = NULL;
        void* found = dlsym(RTLD_NEXT, "time");
        memcpy(&real, &found, sizeof real);
        now = real != NULL ? real(NULL) : (time_t)-1;
    } else {
        const char* step = getenv("KALMENO_CLOCK_STEP");
        const long n = atomic_fetch_add(&calls, 1);
        now = (time_t)(atoll(start) + n * (step != NULL ? atoll(step) : 0));
    }
    if (out != NULL)
        *out = now;
    return now;
}
