/*
 * Turns a failure, its status and the number of tries so far into the wait before the next try, or
 * nullopt to give up.
 */
#include "ksef/net/RetryDelay.h"

std::optional<std::chrono::milliseconds> RetryDelay(const Failure& failure, int attempt,
                                                    const RetryPolicy& policy) {
    if (!failure.transient || attempt < 1 || attempt >= policy.attempts)
        return std::nullopt;
    // A negative retryAfter falls through to the doubling.
    if (failure.status == 429 && failure.retryAfter.count() >= 0) {
        if (failure.retryAfter > policy.longestRetryAfter)
            return std::nullopt;
        return failure.retryAfter;
    }
    std::chrono::milliseconds delay = policy.first;
    // By default, attempts 1 to 4 wait 500, 1000, 2000 and 4000 ms.
    for (int i = 1; i < attempt && delay < policy.longest; ++i)
        delay *= 2;
    return delay < policy.longest ? delay : policy.longest;
}
