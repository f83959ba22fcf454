/*
 * Binds the CUPS functions at run time. Get() runs Load() on its first call; Load() opens the
 * library and fills a static table of function pointers through Find(), and hands the table out
 * only when each lookup has succeeded.
 */
#include "platform/CupsLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

template <typename Function> bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const CupsLibrary* Load() {
    // RTLD_NOW resolves the library's own symbols here, so an unusable library fails at this call
    // and not in the middle of a print job.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static CupsLibrary cups;
    const bool found = Find(library, "cupsGetDests2", cups.GetDests2) &&
                       Find(library, "cupsFreeDests", cups.FreeDests) &&
                       Find(library, "cupsGetDest", cups.GetDest) &&
                       Find(library, "cupsGetOption", cups.GetOption) &&
                       Find(library, "cupsAddOption", cups.AddOption) &&
                       Find(library, "cupsFreeOptions", cups.FreeOptions) &&
                       Find(library, "cupsCreateJob", cups.CreateJob) &&
                       Find(library, "cupsStartDocument", cups.StartDocument) &&
                       Find(library, "cupsWriteRequestData", cups.WriteRequestData) &&
                       Find(library, "cupsFinishDocument", cups.FinishDocument) &&
                       Find(library, "cupsCancelJob2", cups.CancelJob2) &&
                       Find(library, "cupsLastErrorString", cups.LastErrorString);
    // The table may be partly filled at this point; returning null keeps its stale pointers from
    // callers.
    if (!found) {
        ::dlclose(library);
        return nullptr;
    }
    return &cups;
}

} // namespace

const CupsLibrary* CupsLibrary::Get() {
    // A null result is kept too, so a failed load isn't tried again.
    static const CupsLibrary* const cups = Load();
    return cups;
}

} // namespace platform
