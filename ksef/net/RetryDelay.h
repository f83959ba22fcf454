#pragma once

#include "core/Failure.h"

#include <chrono>
#include <optional>

struct RetryPolicy {
    int attempts = 5; // tries of one call in all, the first included
    std::chrono::milliseconds first{500};
    std::chrono::milliseconds longest{16000};
    // A Retry-After longer than this is not waited for: the call fails, telling the user.
    std::chrono::milliseconds longestRetryAfter{120000};
};

// The only place that says whether a failed call is tried again, and after how long.
// `attempt` counts the tries made so far (1 after the first failed). A failure that is not
// transient is final; HTTP 429 waits as long as Retry-After says; other transient failures
// (timeouts, lost connections, 5xx) wait twice as long each time; none is tried more than
// `policy.attempts` times in all.
std::optional<std::chrono::milliseconds> RetryDelay(const Failure& failure, int attempt,
                                                    const RetryPolicy& policy = {});
