#include "import/ImportProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "base/Messages.h"
#include "base/RangeThreads.h"
#include "base/ThreadsAtRest.h"
#include "objects/Polygon/PolygonMesh.h"
#include "scene/MemoryEstimate.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDRIX_IMPORT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ONDRIX_IMPORT_SANITIZED 1
#endif

ImportLimits importLimits()
{
    ImportLimits limits;
    if (const char* text = std::getenv("ONDRIX_IMPORT_SECONDS")) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && *end == '\0' && seconds > 0 && std::isfinite(seconds))
            limits.seconds = seconds;
    }
    const size_t room = memoryForSamples();
    limits.addressSpace = room == SIZE_MAX ? 0 : room;
    return limits;
}

namespace {

// The stream's frame: a tag before and after, so that a child that died
// half-way is told from one that finished.
constexpr uint32_t StartTag = 0x4f584931;  // "OXI1"
constexpr uint32_t EndTag = 0x454e4421;    // "END!"

// Writes the child's result to the pipe, small values gathered in a buffer,
// large arrays straight from their vectors.
class StreamWriter {
public:
    explicit StreamWriter(int fd) : fd(fd) {}
    ~StreamWriter() { flush(); }
    template <class T>
    void value(const T& v)
    {
        bytes(&v, sizeof v);
    }
    void text(const std::string& s)
    {
        value(uint64_t(s.size()));
        bytes(s.data(), s.size());
    }
    template <class T>
    void array(const std::vector<T>& v)
    {
        value(uint64_t(v.size()));
        bytes(v.data(), v.size() * sizeof(T));
    }
    // An array that stays as it is until the child ends: a large one's pages
    // go into the pipe as they are (no copy here), and the parent reads them
    // from there, so nothing may change or free them after this.
    template <class T>
    void lasting(const std::vector<T>& v)
    {
        value(uint64_t(v.size()));
        const size_t n = v.size() * sizeof(T);
        if (n < sizeof buffer / 2) {
            bytes(v.data(), n);
            return;
        }
        flush();
        give(v.data(), n);
    }
    void bytes(const void* data, size_t n)
    {
        if (n >= sizeof buffer / 2) {
            flush();
            put(data, n);
            return;
        }
        if (used + n > sizeof buffer)
            flush();
        std::memcpy(buffer + used, data, n);
        used += n;
    }
    void flush()
    {
        put(buffer, used);
        used = 0;
    }
    bool ok = true;

private:
    void give(const void* data, size_t n)
    {
        char* p = static_cast<char*>(const_cast<void*>(data));
        while (ok && n > 0 && splicing) {
            struct iovec part {p, n};
            const ssize_t w = ::vmsplice(fd, &part, 1, 0);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                splicing = false;  // not a pipe, or not on this system: written instead
                break;
            }
            p += w;
            n -= size_t(w);
        }
        put(p, n);
    }
    void put(const void* data, size_t n)
    {
        const char* p = static_cast<const char*>(data);
        while (ok && n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            p += w;
            n -= size_t(w);
        }
    }
    int fd;
    bool splicing = true;
    char buffer[1 << 16];
    size_t used = 0;
};

// Writes to every page of a block of memory on a few threads, so that the
// system maps them at once rather than one fault at a time on one thread.
void touchPages(char* block, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    constexpr size_t PartBytes = size_t(4) << 20;
    if (bytes < 2 * PartBytes) {
        for (size_t k = 0; k < bytes; k += page)
            block[k] = 0;
        return;
    }
    const int parts = int((bytes + PartBytes - 1) / PartBytes);
    runParts(parts, std::min(8, evaluationThreads()), [&](int p) {
        const size_t end = std::min(bytes, (size_t(p) + 1) * PartBytes);
        for (size_t k = size_t(p) * PartBytes; k < end; k += page)
            block[k] = 0;
    });
}

// Reads it in the parent: buffered, arrays straight into their vectors, which
// grow with the bytes that arrive rather than with the count announced.
class StreamReader {
public:
    explicit StreamReader(int fd) : fd(fd), buffer(1 << 16) {}
    template <class T>
    bool value(T& v)
    {
        return bytes(&v, sizeof v);
    }
    bool text(std::string& s)
    {
        uint64_t n = 0;
        if (!value(n) || n > (uint64_t(1) << 24))
            return false;
        s.resize(size_t(n));
        return bytes(&s[0], size_t(n));
    }
    template <class T>
    bool array(std::vector<T>& v)
    {
        return array(v, [](const T*, size_t) { return true; });
    }
    // The same, with each part checked as it arrives (while it is in the cache).
    template <class T, class Check>
    bool array(std::vector<T>& v, const Check& check)
    {
        uint64_t n = 0;
        if (!value(n) || n > SIZE_MAX / sizeof(T))
            return false;
        // The room is reserved at once (address space only), its pages taken
        // a step ahead of the bytes that arrive (on threads: the faults are
        // most of the cost), and filled in small parts, each zeroed and then
        // overwritten while it is in the cache.
        constexpr size_t Step = (size_t(64) << 20) / sizeof(T);
        constexpr size_t Part = (size_t(256) << 10) / sizeof(T);
        if (n > (uint64_t(16) << 30) / sizeof(T))
            return false;
        v.clear();
        v.reserve(size_t(n));
        size_t touched = 0;
        while (v.size() < n) {
            const size_t at = v.size(), count = std::min<size_t>(size_t(n) - at, Part);
            if (at + count > touched) {
                const size_t upTo = std::min<size_t>(size_t(n), touched + Step);
                touchPages(reinterpret_cast<char*>(v.data() + touched), (upTo - touched) * sizeof(T));
                touched = upTo;
            }
            v.resize(at + count);
            if (!bytes(v.data() + at, count * sizeof(T)) || !check(v.data() + at, count))
                return false;
        }
        return true;
    }
    bool bytes(void* data, size_t n)
    {
        char* out = static_cast<char*>(data);
        while (n > 0) {
            if (start == end) {
                if (n >= buffer.size())
                    return fill(out, n);
                if (!refill())
                    return false;
            }
            const size_t k = std::min(n, end - start);
            std::memcpy(out, buffer.data() + start, k);
            start += k;
            out += k;
            n -= k;
        }
        return true;
    }

private:
    // Reads exactly n bytes into `out`, past the buffer.
    bool fill(char* out, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::read(fd, out, n);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            out += r;
            n -= size_t(r);
        }
        return true;
    }
    bool refill()
    {
        for (;;) {
            const ssize_t r = ::read(fd, buffer.data(), buffer.size());
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            start = 0;
            end = size_t(r);
            return true;
        }
    }
    int fd;
    std::vector<char> buffer;
    size_t start = 0, end = 0;
};

// Face sizes as runs (value, count): a mesh of triangles is one run.
void writeRuns(StreamWriter& out, const std::vector<int>& values)
{
    std::vector<int64_t> runs;
    for (size_t i = 0; i < values.size();) {
        size_t j = i + 1;
        while (j < values.size() && values[j] == values[i])
            ++j;
        runs.push_back(values[i]);
        runs.push_back(int64_t(j - i));
        i = j;
    }
    out.array(runs);
}

bool readRuns(StreamReader& in, std::vector<int>& values)
{
    std::vector<int64_t> runs;
    if (!in.array(runs) || runs.size() % 2)
        return false;
    size_t total = 0;
    for (size_t r = 1; r < runs.size(); r += 2) {
        if (runs[r] <= 0 || uint64_t(runs[r]) > uint64_t(INT32_MAX))
            return false;
        total += size_t(runs[r]);
    }
    if (total > size_t(INT32_MAX))
        return false;
    values.clear();
    values.reserve(total);
    for (size_t r = 0; r < runs.size(); r += 2)
        values.insert(values.end(), size_t(runs[r + 1]), int(runs[r]));
    return true;
}

// What the hand-over takes for granted of a mesh: faces of 3 .. MaxSide
// corners that use all of the corners, each a vertex of the mesh.
bool readMesh(StreamReader& in, ImportedMesh& m)
{
    if (!in.array(m.positions) || m.positions.size() % 3 || m.positions.size() / 3 > size_t(INT32_MAX) ||
        !readRuns(in, m.faceSizes))
        return false;
    size_t total = 0;
    for (const int size : m.faceSizes) {
        if (size < 3 || size > MaxSide)
            return false;
        total += size_t(size);
    }
    const unsigned vertices = unsigned(m.positions.size() / 3);
    auto inside = [vertices](const int* corners, size_t count) {
        unsigned outside = 0;  // no branch a corner
        for (size_t k = 0; k < count; ++k)
            outside |= unsigned(unsigned(corners[k]) >= vertices);
        return outside == 0;
    };
    return in.array(m.corners, inside) && m.corners.size() == total;
}

void writeScene(StreamWriter& out, const ImportedScene& scene)
{
    out.value(scene.approximationTolerance);
    out.value(uint64_t(scene.groups.size()));
    // A face's trim is shared by its pieces: sent once, then by its number.
    std::map<const TrimRegion*, uint32_t> sent;
    for (const ImportedGroup& g : scene.groups) {
        out.text(g.name);
        out.value(uint64_t(g.patches.size()));
        for (const ImportedPatch& p : g.patches) {
            out.value(int32_t(p.degreeU));
            out.value(int32_t(p.degreeV));
            out.value(uint8_t(p.rational));
            out.value(int32_t(p.face));
            out.value(p.window);
            out.lasting(p.net);
            const TrimRegion* trim = p.trim.get();
            if (!trim) {
                out.value(uint8_t(0));
                continue;
            }
            const auto found = sent.find(trim);
            if (found != sent.end()) {
                out.value(uint8_t(2));
                out.value(found->second);
                continue;
            }
            const uint32_t number = uint32_t(sent.size());
            sent[trim] = number;
            out.value(uint8_t(1));
            out.value(trim->tolerance);
            out.value(uint64_t(trim->curves.size()));
            for (const auto& curve : trim->curves)
                out.lasting(curve);
        }
        out.value(uint64_t(g.meshes.size()));
        for (const ImportedMesh& m : g.meshes) {
            out.lasting(m.positions);
            writeRuns(out, m.faceSizes);
            out.lasting(m.corners);
        }
    }
    out.value(uint64_t(scene.faces.size()));
    for (const ImportedFace& f : scene.faces) {
        out.value(int32_t(f.group));
        out.value(uint8_t(f.trimmed));
        out.value(uint8_t(f.approximated));
    }
    out.value(uint64_t(scene.notes.size()));
    for (const std::string& note : scene.notes)
        out.text(note);
}

bool readScene(StreamReader& in, ImportedScene& scene)
{
    uint64_t groups = 0;
    if (!in.value(scene.approximationTolerance) || !in.value(groups))
        return false;
    std::vector<std::shared_ptr<const TrimRegion>> trims;
    for (uint64_t gi = 0; gi < groups; ++gi) {
        ImportedGroup g;
        uint64_t patches = 0;
        if (!in.text(g.name) || !in.value(patches))
            return false;
        for (uint64_t pi = 0; pi < patches; ++pi) {
            ImportedPatch p;
            int32_t du = 0, dv = 0, face = 0;
            uint8_t rational = 0, trimTag = 0;
            if (!in.value(du) || !in.value(dv) || !in.value(rational) || !in.value(face) || !in.value(p.window) ||
                !in.array(p.net) || !in.value(trimTag))
                return false;
            p.degreeU = du, p.degreeV = dv, p.rational = rational != 0, p.face = face;
            if (p.degreeU < 0 || p.degreeV < 0 ||
                p.net.size() != size_t(p.degreeU + 1) * size_t(p.degreeV + 1))
                return false;
            if (trimTag == 2) {
                uint32_t number = 0;
                if (!in.value(number) || number >= trims.size())
                    return false;
                p.trim = trims[number];
            } else if (trimTag == 1) {
                auto trim = std::make_shared<TrimRegion>();
                uint64_t curves = 0;
                if (!in.value(trim->tolerance) || !in.value(curves))
                    return false;
                for (uint64_t c = 0; c < curves; ++c) {
                    std::vector<TrimPoint> curve;
                    if (!in.array(curve))
                        return false;
                    trim->curves.push_back(std::move(curve));
                }
                trims.push_back(trim);
                p.trim = trim;
            } else if (trimTag != 0) {
                return false;
            }
            g.patches.push_back(std::move(p));
        }
        uint64_t meshes = 0;
        if (!in.value(meshes))
            return false;
        for (uint64_t mi = 0; mi < meshes; ++mi) {
            ImportedMesh m;
            if (!readMesh(in, m))
                return false;
            g.meshes.push_back(std::move(m));
        }
        scene.groups.push_back(std::move(g));
    }
    uint64_t faces = 0;
    if (!in.value(faces))
        return false;
    for (uint64_t fi = 0; fi < faces; ++fi) {
        int32_t group = 0;
        uint8_t trimmed = 0, approximated = 0;
        if (!in.value(group) || !in.value(trimmed) || !in.value(approximated) || group < 0 ||
            uint64_t(group) >= groups)
            return false;
        scene.faces.push_back(ImportedFace{group, trimmed != 0, approximated != 0});
    }
    uint64_t notes = 0;
    if (!in.value(notes))
        return false;
    for (uint64_t k = 0; k < notes; ++k) {
        std::string note;
        if (!in.text(note))
            return false;
        scene.notes.push_back(std::move(note));
    }
    return true;
}

// Bytes of address space the process maps now (VmSize).
size_t mappedBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(f, "%llu", &pages) == 1;
    std::fclose(f);
    return read ? size_t(pages) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

bool outOfMemory(const std::string& reason)
{
    return reason.find("bad_alloc") != std::string::npos || reason.find("OutOfMemory") != std::string::npos;
}

struct ChildWork {
    const ImportRead* read;
    int fd;
    size_t addressSpace;
};

// The child's reading thread: reads, then sends the result.
void* childRead(void* argument)
{
    const ChildWork& work = *static_cast<ChildWork*>(argument);
    // Never freed: its arrays' pages are read from the pipe after the child
    // has sent them (StreamWriter::lasting), and the child ends then.
    ImportedScene& scene = *new ImportedScene;
    std::string reason;
    bool ok = false;
    try {
        ok = (*work.read)(scene, reason);
    } catch (const std::bad_alloc&) {
        reason = "bad_alloc";
    } catch (const std::exception& e) {
        reason = std::string("The file could not be read: ") + e.what();
    }
    if (!ok && outOfMemory(reason))
        reason = "Reading the file needs more memory than the " + std::to_string(work.addressSpace >> 20) +
                 " MB it may use.";
    std::fflush(stdout);
    std::fflush(stderr);
    StreamWriter out(work.fd);
    out.value(StartTag);
    out.value(uint8_t(ok));
    out.text(ok ? std::string() : reason);
    // The warnings and notices the reader printed (in this process: the
    // parent lists them, it does not print them again).
    out.value(uint64_t(messages().size()));
    for (const std::string& line : messages())
        out.text(line);
    out.value(uint64_t(droppedMessages()));
    if (ok)
        writeScene(out, scene);
    out.value(EndTag);
    out.flush();
    return nullptr;
}

[[noreturn]] void runChild(const ImportRead& read, int fd, const ImportLimits& limits)
{
    // Ends with the parent; no core file of a crash on a hostile file.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct rlimit none {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(SIGPIPE, SIG_DFL);
#ifndef ONDRIX_IMPORT_SANITIZED
    // The sanitizer's shadow memory takes terabytes of address space: no limit there.
    if (limits.addressSpace > 0) {
        const size_t base = mappedBytes() + limits.stack;
        const size_t total = limits.addressSpace > SIZE_MAX - base ? SIZE_MAX : base + limits.addressSpace;
        struct rlimit space {rlim_t(total), rlim_t(total)};
        setrlimit(RLIMIT_AS, &space);
    }
#endif
    // The list holds the parent's lines until here: the child sends its own only.
    takeMessages();
    ChildWork work{&read, fd, limits.addressSpace};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, limits.stack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, childRead, &work) != 0)
        childRead(&work);  // no room for the large stack: the reader runs on this one
    else
        pthread_join(thread, nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// What the parent's reading thread got.
struct Received {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool complete = false;  // the whole frame arrived
    bool ok = false;
    std::string reason;
    ImportedScene scene;
    std::vector<std::string> messages;
    uint64_t droppedMessages = 0;
};

bool readMessages(StreamReader& in, std::vector<std::string>& lines, uint64_t& dropped)
{
    uint64_t count = 0;
    if (!in.value(count) || count > MaxMessages)
        return false;
    lines.resize(size_t(count));
    for (std::string& line : lines)
        if (!in.text(line))
            return false;
    return in.value(dropped);
}

void receive(int fd, Received& r)
{
    StreamReader in(fd);
    uint32_t tag = 0, endTag = 0;
    uint8_t ok = 0;
    std::string reason;
    ImportedScene scene;
    std::vector<std::string> lines;
    uint64_t dropped = 0;
    bool complete = false;
    try {
        complete = in.value(tag) && tag == StartTag && in.value(ok) && in.text(reason) &&
                   readMessages(in, lines, dropped);
        if (complete && ok)
            complete = readScene(in, scene);
        complete = complete && in.value(endTag) && endTag == EndTag;
    } catch (const std::exception&) {
        complete = false;  // no room here for what the child sent
    }
    std::lock_guard<std::mutex> hold(r.lock);
    r.complete = complete;
    r.ok = complete && ok;
    r.reason = reason;
    if (r.ok) {
        r.scene = std::move(scene);
        r.messages = std::move(lines);
        r.droppedMessages = dropped;
    }
    r.done = true;
    r.changed.notify_all();
}

std::string secondsText(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// Children that handed their scene back whole and were still ending (the
// system freeing their memory) when the read returned: reaped at the next.
std::vector<pid_t> ending;
std::mutex endingLock;

void reapEnded()
{
    std::lock_guard<std::mutex> hold(endingLock);
    for (const pid_t pid : ending) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ending.clear();
}

}  // namespace

bool readInChild(const ImportRead& read, ImportedScene& scene, std::string& reason, const ImportLimits& limits,
                 const ImportWait& wait, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    reapEnded();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        reason = std::string("No pipe for the reader: ") + std::strerror(errno) + ".";
        return false;
    }
    // A larger pipe lets the child write while the parent takes the data.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    // What is buffered would be printed twice: by the child too.
    std::fflush(stdout);
    std::fflush(stderr);
    // Threads that the graphics driver has just started, say, may be holding
    // a lock the child would need.
    waitForOtherThreadsAtRest(0.5);
    const pid_t pid = fork();
    if (pid < 0) {
        reason = std::string("The reader could not be started: ") + std::strerror(errno) + ".";
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(read, fds[1], limits);
    }
    ::close(fds[1]);

    Received received;
    std::thread receiver([&] { receive(fds[0], received); });
    const auto start = std::chrono::steady_clock::now();
    bool overBudget = false, stopped = false;
    {
        std::unique_lock<std::mutex> hold(received.lock);
        while (!received.done) {
            received.changed.wait_for(hold, std::chrono::milliseconds(20));
            if (received.done || stopped)
                continue;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > limits.seconds) {
                overBudget = stopped = true;
            } else if (wait) {
                hold.unlock();
                const bool goOn = wait(seconds);
                hold.lock();
                if (!goOn && !received.done) {
                    stopped = true;
                    if (cancelled)
                        *cancelled = true;
                }
            }
            if (stopped)
                kill(pid, SIGKILL);  // the pipe then ends, and the receiver with it
        }
    }
    receiver.join();
    ::close(fds[0]);
    int status = 0;
    if (received.complete) {
        // All it had to say has arrived: it is not waited for while it ends.
        kill(pid, SIGKILL);
        if (waitpid(pid, &status, WNOHANG) != pid) {
            std::lock_guard<std::mutex> hold(endingLock);
            ending.push_back(pid);
        }
    } else {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (received.complete) {
        if (!received.ok) {
            reason = received.reason;
            return false;
        }
        scene = std::move(received.scene);
        keepMessages(received.messages, size_t(received.droppedMessages));
        return true;
    }
    if (cancelled && *cancelled)
        reason = "The import was cancelled.";
    else if (overBudget)
        reason = "Reading the file took longer than the " + secondsText(limits.seconds) +
                 " s an import may take (ONDRIX_IMPORT_SECONDS); it was stopped.";
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        reason = "The reader was stopped by the system, most likely for want of memory.";
    else if (WIFSIGNALED(status))
        reason = "The reader crashed on this file (signal " + std::to_string(WTERMSIG(status)) + ", " +
                 strsignal(WTERMSIG(status)) + ").";
    else
        reason = "The reader ended without a result (status " + std::to_string(WEXITSTATUS(status)) + ").";
    return false;
}
