// A fault injector loaded into the real program with LD_PRELOAD. It watches the calls that
// write files whose path holds one of the given texts, numbers them in the order they happen
// (one count for the whole process), and at one chosen call either makes that call fail with
// an error or kills the process with SIGKILL right there, as a power cut or a kill would.
//
//   KALMENO_FAULT_PATHS   texts separated by ':'; a path holding any is watched
//                         (default ".kalmeno/")
//   KALMENO_FAULT_IGNORE  a text; a path holding it is never watched (the lock file)
//   KALMENO_FAULT_CALL    only this kind of call is counted: open, write, fsync, rename, close
//   KALMENO_FAULT_AT      the number of the counted call to act on (1 is the first)
//   KALMENO_FAULT_ACTION  EIO, ENOSPC or KILL (a write killed midway writes half its bytes)
//   KALMENO_FAULT_LOG     a file to which every counted call is appended:
//                         "N call path seconds.microseconds"
//   KALMENO_FAULT_KEEP    a folder into which, at each watched rename, the file about to be
//                         renamed into place is copied as "<target's name>.<N>": every
//                         version the program meant to put in place
//   KALMENO_FAULT_TIMER_FROM  texts separated by ':'; at the first counted call on a path
//                         holding one, a timer starts that kills the process with SIGKILL
//   KALMENO_FAULT_TIMER_US    after this many microseconds: a kill at a moment of time, not
//                         at a call, landing anywhere in the save (inside a write, between
//                         two files, in the building of the bytes)
//
// Without KALMENO_FAULT_AT or a timer it only counts and logs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define MAX_FDS 65536
#define MAX_PATHS 8

static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static ssize_t (*real_write)(int, const void*, size_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_close)(int);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);

static char watched[MAX_PATHS][256];
static int watchedCount;
static char ignored[256];
static char onlyCall[16];
static long faultAt;
static int action; // 0 count only, else an errno value, or -1 for the kill
static int logFd = -1;
static char keep[512];
static char timerFrom[MAX_PATHS][256];
static int timerFromCount;
static long timerMicroseconds;
static atomic_int timerStarted;
static atomic_long counter;
// The watched descriptors, with the name each was opened by (for the log).
static atomic_char tracked[MAX_FDS];
static char* names[MAX_FDS];

// dlsym hands out object pointers; copied into the function pointers byte for byte.
#define NEXT(pointer, name)                                                                        \
    do {                                                                                           \
        void* found = dlsym(RTLD_NEXT, name);                                                      \
        memcpy(&pointer, &found, sizeof found);                                                    \
    } while (0)

static void Resolve(void) {
    NEXT(real_open, "open");
    NEXT(real_openat, "openat");
    NEXT(real_write, "write");
    NEXT(real_fsync, "fsync");
    NEXT(real_fdatasync, "fdatasync");
    NEXT(real_close, "close");
    NEXT(real_rename, "rename");
    NEXT(real_renameat, "renameat");
}

// Splits "a:b:c" into the table; the number of texts.
static int Split(const char* texts, char table[MAX_PATHS][256]) {
    int count = 0;
    while (texts && *texts && count < MAX_PATHS) {
        const char* end = strchr(texts, ':');
        size_t length = end ? (size_t)(end - texts) : strlen(texts);
        if (length > 0 && length < sizeof table[0]) {
            memcpy(table[count], texts, length);
            table[count][length] = '\0';
            ++count;
        }
        texts += length + (end ? 1 : 0);
    }
    return count;
}

__attribute__((constructor)) static void Setup(void) {
    Resolve();
    const char* paths = getenv("KALMENO_FAULT_PATHS");
    watchedCount = Split(paths && *paths ? paths : ".kalmeno/", watched);
    timerFromCount = Split(getenv("KALMENO_FAULT_TIMER_FROM"), timerFrom);
    const char* timer = getenv("KALMENO_FAULT_TIMER_US");
    timerMicroseconds = timer ? atol(timer) : 0;
    const char* ignore = getenv("KALMENO_FAULT_IGNORE");
    if (ignore)
        snprintf(ignored, sizeof ignored, "%s", ignore);
    const char* call = getenv("KALMENO_FAULT_CALL");
    if (call)
        snprintf(onlyCall, sizeof onlyCall, "%s", call);
    const char* at = getenv("KALMENO_FAULT_AT");
    faultAt = at ? atol(at) : 0;
    const char* what = getenv("KALMENO_FAULT_ACTION");
    if (!what || strcmp(what, "EIO") == 0)
        action = EIO;
    else if (strcmp(what, "ENOSPC") == 0)
        action = ENOSPC;
    else if (strcmp(what, "KILL") == 0)
        action = -1;
    else
        action = EIO;
    const char* keepIn = getenv("KALMENO_FAULT_KEEP");
    if (keepIn)
        snprintf(keep, sizeof keep, "%s", keepIn);
    const char* log = getenv("KALMENO_FAULT_LOG");
    if (log && *log)
        logFd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

static int Watched(const char* path) {
    if (!path)
        return 0;
    if (ignored[0] && strstr(path, ignored))
        return 0;
    for (int i = 0; i < watchedCount; ++i)
        if (strstr(path, watched[i]))
            return 1;
    return 0;
}

static int Tracked(int fd) {
    return fd >= 0 && fd < MAX_FDS && atomic_load(&tracked[fd]);
}

static void* KillLater(void* unused) {
    (void)unused;
    struct timespec wait = {timerMicroseconds / 1000000, timerMicroseconds % 1000000 * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
        ;
    kill(getpid(), SIGKILL);
    return NULL;
}

static void StartTimer(const char* path) {
    if (!path || atomic_load(&timerStarted))
        return;
    for (int i = 0; i < timerFromCount; ++i) {
        if (strstr(path, timerFrom[i]) && atomic_exchange(&timerStarted, 1) == 0) {
            pthread_t thread;
            if (pthread_create(&thread, NULL, KillLater, NULL) == 0)
                pthread_detach(thread);
            return;
        }
    }
}

// Counts the call when it is of the counted kind; the action to take on it (0: none).
static int Step(const char* call, const char* path) {
    StartTimer(path);
    if (onlyCall[0] && strcmp(onlyCall, call) != 0)
        return 0;
    const long number = atomic_fetch_add(&counter, 1) + 1;
    if (logFd >= 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char line[512];
        const int length = snprintf(line, sizeof line, "%ld %s %s %ld.%06ld\n", number, call,
                                    path ? path : "?", (long)now.tv_sec, now.tv_nsec / 1000);
        if (length > 0)
            real_write(logFd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line);
    }
    return number == faultAt ? action : 0;
}

static void Die(void) {
    kill(getpid(), SIGKILL);
    for (;;)
        pause();
}

static int Opened(int fd, const char* path) {
    if (fd >= 0 && fd < MAX_FDS) {
        free(names[fd]);
        names[fd] = strdup(path);
        atomic_store(&tracked[fd], 1);
    }
    return fd;
}

static int Writes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

static int OpenCommon(int dirfd, const char* path, int flags, mode_t mode, int at) {
    if (!real_open)
        Resolve();
    if (Writes(flags) && Watched(path)) {
        const int fault = Step("open", path);
        if (fault < 0)
            Die();
        if (fault > 0) {
            errno = fault;
            return -1;
        }
        const int fd = at ? real_openat(dirfd, path, flags, mode) : real_open(path, flags, mode);
        return Opened(fd, path);
    }
    return at ? real_openat(dirfd, path, flags, mode) : real_open(path, flags, mode);
}

static mode_t ModeOf(int flags, va_list arguments) {
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        return (mode_t)va_arg(arguments, int);
    return 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenCommon(AT_FDCWD, path, flags, mode, 0);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenCommon(AT_FDCWD, path, flags, mode, 0);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenCommon(dirfd, path, flags, mode, 1);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenCommon(dirfd, path, flags, mode, 1);
}

int creat(const char* path, mode_t mode) {
    return OpenCommon(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, 0);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    if (!real_write)
        Resolve();
    if (Tracked(fd)) {
        const int fault = Step("write", names[fd]);
        if (fault < 0) {
            if (count > 1)
                real_write(fd, bytes, count / 2);
            Die();
        }
        if (fault > 0) {
            errno = fault;
            return -1;
        }
    }
    return real_write(fd, bytes, count);
}

static int SyncCommon(int fd, int data) {
    if (!real_fsync)
        Resolve();
    if (Tracked(fd)) {
        const int fault = Step("fsync", names[fd]);
        if (fault < 0)
            Die();
        if (fault > 0) {
            errno = fault;
            return -1;
        }
    }
    return data ? real_fdatasync(fd) : real_fsync(fd);
}

int fsync(int fd) {
    return SyncCommon(fd, 0);
}

int fdatasync(int fd) {
    return SyncCommon(fd, 1);
}

// A close that fails has still released the descriptor, as on Linux.
int close(int fd) {
    if (!real_close)
        Resolve();
    if (Tracked(fd)) {
        const int fault = Step("close", names[fd]);
        atomic_store(&tracked[fd], 0);
        if (fault < 0)
            Die();
        if (fault > 0) {
            real_close(fd);
            errno = fault;
            return -1;
        }
    }
    return real_close(fd);
}

// Copies what is about to become `target` into the keep folder.
static void Keep(const char* from, const char* target, long number) {
    const char* base = strrchr(target, '/');
    base = base ? base + 1 : target;
    char copy[1024];
    snprintf(copy, sizeof copy, "%s/%s.%ld", keep, base, number);
    const int in = real_open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    const int out = real_open(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        char chunk[65536];
        ssize_t got;
        while ((got = read(in, chunk, sizeof chunk)) > 0)
            if (real_write(out, chunk, (size_t)got) != got)
                break;
        real_close(out);
    }
    real_close(in);
}

static int RenameCommon(int from, const char* old, int to, const char* new, int at) {
    if (!real_rename)
        Resolve();
    if (Watched(old) || Watched(new)) {
        const int fault = Step("rename", new);
        if (keep[0] && from == AT_FDCWD)
            Keep(old, new, atomic_load(&counter));
        if (fault < 0)
            Die();
        if (fault > 0) {
            errno = fault;
            return -1;
        }
    }
    return at ? real_renameat(from, old, to, new) : real_rename(old, new);
}

int rename(const char* old, const char* new) {
    return RenameCommon(AT_FDCWD, old, AT_FDCWD, new, 0);
}

int renameat(int from, const char* old, int to, const char* new) {
    return RenameCommon(from, old, to, new, 1);
}
