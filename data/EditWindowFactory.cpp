#include "data/EditWindowFactory.h"

#include <atomic>

namespace {

// Set once by the main thread, read by every window thread.
std::atomic<TowarEditWindowMaker> towarMaker{nullptr};
std::atomic<OsobaEditWindowMaker> osobaMaker{nullptr};

} // namespace

void SetTowarEditWindowMaker(TowarEditWindowMaker maker) {
    towarMaker.store(maker);
}

void SetOsobaEditWindowMaker(OsobaEditWindowMaker maker) {
    osobaMaker.store(maker);
}

TowarEditWindowMaker GetTowarEditWindowMaker() {
    return towarMaker.load();
}

OsobaEditWindowMaker GetOsobaEditWindowMaker() {
    return osobaMaker.load();
}
