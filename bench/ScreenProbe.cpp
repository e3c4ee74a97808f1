// Times a viewer from the outside, as a user sees it, on the X display it is
// given (Xvfb): the program is started, its window is watched through the X
// server, and the mouse and menus are driven through the XTest extension. So a
// build before a change, a build after it and another viewer are measured the
// same way, without anything of their own.
//
//   screen_probe [options] -- PROGRAM [ARG ...]
//     --title TEXT      the window whose name contains TEXT (default "Ondrix")
//     --not-while TEXT  no first picture while a window whose name contains
//                       TEXT is shown (a progress dialog over the middle)
//     --menu X,Y,DY     a view change: click the menu title at window (X, Y),
//                       then the entry DY pixels below it (omit: not measured)
//     --moves N         moves of the drag (default 40), --gap MS between them (10)
//     --timeout S       give up after S seconds (default 300)
//     --shot FILE       the window at the end as a PPM picture
//
// Prints one line of figures (seconds, KiB):
//   first=… drag_frames=… drag_frame=… drag_catchup=… move_frame=… view=… peak_kib=…
// first: start to the surface on screen (a twentieth of the window's middle
// neither background nor black); drag_frames: pictures painted during the drag;
// drag_frame: their median interval; drag_catchup: from the last move to the
// last picture; move_frame: median time from a single move to its picture
// (ten moves, each awaited); view: menu click to the changed picture; peak_kib:
// the program's peak resident memory (VmHWM) before it is ended; private_kib:
// the peak of its own memory (anonymous and shared-memory pages, RssAnon +
// RssShmem, read every 2 ms), which leaves out the pages of shared libraries
// mapped from disk (Mesa's LLVM alone is some 58 MiB of them); library_kib:
// those file pages (RssFile) at the end.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

Display* display = nullptr;
pid_t child = 0;
double deadline = 300;
std::string partial;  // the figures known so far, printed when the probe gives up

double now()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void sleepMs(int ms) { usleep(useconds_t(ms) * 1000); }

// Progress on standard error, with the time since the start.
void stage(const char* what) { std::fprintf(stderr, "screen_probe: %.3f %s\n", now(), what); }

[[noreturn]] void giveUp(const char* why)
{
    std::fprintf(stderr, "screen_probe: %s\n", why);
    if (child > 0)
        kill(child, SIGKILL);
    std::printf("%sfailed=%s\n", partial.c_str(), why);
    std::exit(1);
}

void checkTime()
{
    if (now() > deadline)
        giveUp("timeout");
    int status;
    if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
        child = 0;
        giveUp("program ended");
    }
}

std::string windowName(Window w)
{
    std::string name;
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (name.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, w, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

// The largest mapped window whose name holds `title` (and not `besides`, when
// given), at any depth below the root.
Window findWindow(Window parent, const std::string& title, int& bestArea, const std::string& besides = "")
{
    Window root, up, *children = nullptr, best = 0;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        const std::string name = windowName(children[i]);
        if (name.find(title) != std::string::npos && (besides.empty() || name.find(besides) == std::string::npos) &&
            a.width * a.height > bestArea) {
            bestArea = a.width * a.height;
            best = children[i];
        }
        if (Window inner = findWindow(children[i], title, bestArea, besides))
            best = inner;
    }
    if (children)
        XFree(children);
    return best;
}

struct Box {
    int x, y, w, h;
};

// The middle of the window: half its width and height.
std::vector<unsigned> capture(Window w, const Box& box)
{
    std::vector<unsigned> pixels;
    XImage* image = XGetImage(display, w, box.x, box.y, unsigned(box.w), unsigned(box.h), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(size_t(box.w) * size_t(box.h));
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x)
            pixels[size_t(y) * box.w + x] = unsigned(XGetPixel(image, x, y)) & 0xffffff;
    XDestroyImage(image);
    return pixels;
}

int channelDistance(unsigned a, unsigned b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return d;
}

// Share of pixels that differ from the picture before by more than 2 levels.
double changedShare(const std::vector<unsigned>& now, const std::vector<unsigned>& before)
{
    if (now.size() != before.size() || now.empty())
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < now.size(); ++i)
        changed += channelDistance(now[i], before[i]) > 2;
    return double(changed) / double(now.size());
}

double surfaceShare(const std::vector<unsigned>& now, unsigned background)
{
    if (now.empty())
        return 0;
    size_t surface = 0;
    for (unsigned p : now)
        surface += channelDistance(p, background) > 8 && channelDistance(p, 0) > 8;
    return double(surface) / double(now.size());
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// A field of the program's /proc status in KiB, or -1.
long statusKib(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return -1;
}

long peakKib() { return statusKib(child, "VmHWM"); }

// The largest RssAnon + RssShmem seen so far, sampled on a thread of its own
// while the program runs (the kernel keeps no peak of it).
std::atomic<long> privatePeak{-1};
std::atomic<bool> sampling{true};

void samplePrivateMemory(pid_t pid)
{
    while (sampling) {
        const long anon = statusKib(pid, "RssAnon");
        const long shmem = statusKib(pid, "RssShmem");
        if (anon >= 0 && shmem >= 0 && anon + shmem > privatePeak)
            privatePeak = anon + shmem;
        usleep(2000);
    }
}

void movePointer(Window w, int x, int y)
{
    int rx, ry;
    Window unused;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &unused);
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    XFlush(display);
}

void button(bool down)
{
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
}

// Waits until the picture has not changed for `quietSeconds`; returns the time of the last change.
double waitStill(Window w, const Box& box, double quietSeconds, std::vector<unsigned>& picture)
{
    double lastChange = now();
    picture = capture(w, box);
    while (now() - lastChange < quietSeconds) {
        checkTime();
        sleepMs(5);
        std::vector<unsigned> next = capture(w, box);
        if (changedShare(next, picture) > 0.0003) {
            lastChange = now();
            picture = next;
        }
    }
    return lastChange;
}

// Waits for a picture different from `picture` (at most `limit` seconds); the time it came, or -1.
double waitChange(Window w, const Box& box, std::vector<unsigned>& picture, double limit)
{
    const double start = now();
    while (now() - start < limit) {
        checkTime();
        std::vector<unsigned> next = capture(w, box);
        if (changedShare(next, picture) > 0.0003) {
            picture = next;
            return now();
        }
        sleepMs(2);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string title = "Ondrix", notWhile;
    int menuX = -1, menuY = -1, menuDy = 0;
    int moves = 40, gap = 10;
    std::string shot;
    int a = 1;
    for (; a < argc; ++a) {
        std::string o = argv[a];
        if (o == "--") {
            ++a;
            break;
        }
        if (a + 1 >= argc)
            giveUp("option without value");
        if (o == "--title")
            title = argv[++a];
        else if (o == "--not-while")
            notWhile = argv[++a];
        else if (o == "--menu")
            std::sscanf(argv[++a], "%d,%d,%d", &menuX, &menuY, &menuDy);
        else if (o == "--moves")
            moves = std::atoi(argv[++a]);
        else if (o == "--gap")
            gap = std::atoi(argv[++a]);
        else if (o == "--shot")
            shot = argv[++a];
        else if (o == "--timeout")
            deadline = std::atof(argv[++a]);
        else
            giveUp("unknown option");
    }
    if (a >= argc)
        giveUp("no program");
    display = XOpenDisplay(nullptr);
    if (!display)
        giveUp("no display");
    // A window may go away between listing and asking about it (the program's
    // own short-lived ones): such a request fails and is simply not counted.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        giveUp("no XTest");

    const double start = now();
    child = fork();
    if (child == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        execvp(argv[a], argv + a);
        _exit(127);
    }

    std::thread sampler(samplePrivateMemory, child);
    sampler.detach();

    // The window, then the surface in its middle.
    Window w = 0;
    while (!w) {
        checkTime();
        int area = 0;
        w = findWindow(DefaultRootWindow(display), title, area, notWhile);
        if (!w)
            sleepMs(5);
    }
    // The window's size is read at every look: a viewer may open it small and
    // give it its size with the first picture.
    XWindowAttributes attributes;
    double first = -1;
    while (first < 0) {
        checkTime();
        int dialogArea = 0;
        if (!notWhile.empty() && findWindow(DefaultRootWindow(display), notWhile, dialogArea)) {
            sleepMs(2);
            continue;
        }
        XGetWindowAttributes(display, w, &attributes);
        const Box middle{attributes.width / 4, attributes.height / 4, attributes.width / 2, attributes.height / 2};
        const Box corner{2, attributes.height - 6, 4, 4};
        std::vector<unsigned> bg = capture(w, corner);
        if (!bg.empty() && surfaceShare(capture(w, middle), bg[0]) > 0.05)
            first = now() - start;
        else
            sleepMs(2);
    }
    const Box middle{attributes.width / 4, attributes.height / 4, attributes.width / 2, attributes.height / 2};
    // Changes are looked for in the whole window below the menu bar: a small
    // turn of a surface that fills the middle changes little but its outline.
    const Box box{0, 30, attributes.width, attributes.height - 30};
    const Box corner{2, attributes.height - 6, 4, 4};
    // For the view change: right of where the open menu reaches (a third of
    // the window), left of the legend and above it.
    const Box lower{attributes.width * 45 / 100, attributes.height * 45 / 100, attributes.width * 35 / 100,
                    attributes.height * 3 / 10};
    // Where a menu opens below its title.
    const Box dropDown{std::max(0, menuX - 10), menuY + 15, 100, 40};

    // A viewer may paint more than once after its first picture: wait for the
    // last, and take that frame's cost as the scale of the quiet periods below.
    partial = "first=" + std::to_string(first) + " ";
    stage("surface shown");
    std::vector<unsigned> picture;
    const double settled = waitStill(w, box, 2.0, picture) - start;
    const double quiet = std::max(2.0, 3 * (settled - first) + 1.0);
    stage("still");

    // The drag: press outside the circle inscribed in the window and go round
    // it, 2 degrees a move, so that every move turns the picture visibly (a
    // trackball turns it in its plane there; another viewer turns its camera).
    const int cx = attributes.width / 2, cy = attributes.height / 2;
    const double radius = 0.55 * std::min(attributes.width, attributes.height);
    auto onCircle = [&](int step) {
        const double a = 0.6 + step * 3.14159265358979 / 90;
        movePointer(w, cx + int(radius * std::cos(a)), cy + int(radius * std::sin(a)));
    };
    onCircle(0);
    sleepMs(50);
    button(true);
    sleepMs(50);
    std::vector<double> changes;
    double lastMove = 0;
    for (int m = 1; m <= moves; ++m) {
        onCircle(m);
        lastMove = now();
        const double until = lastMove + gap / 1000.0;
        while (now() < until) {
            std::vector<unsigned> next = capture(w, box);
            if (changedShare(next, picture) > 0.0003) {
                changes.push_back(now());
                picture = next;
            }
        }
    }
    const double dragStart = lastMove - (moves - 1) * gap / 1000.0;
    button(false);
    stage("drag done");
    double lastPicture = waitStill(w, box, quiet, picture);
    stage("still after the drag");
    // Pictures of the drag: those up to the last move's picture (after the
    // release a viewer may draw once more at full detail).
    std::vector<double> intervals;
    double previous = dragStart;
    for (double c : changes) {
        intervals.push_back(c - previous);
        previous = c;
    }
    const double catchup = lastPicture > lastMove ? lastPicture - lastMove : 0;
    partial += "drag_frames=" + std::to_string(changes.size()) + " drag_frame=" + std::to_string(median(intervals)) +
               " drag_catchup=" + std::to_string(catchup) + " peak_kib=" + std::to_string(peakKib()) + " ";

    // Single moves, each awaited: the time one move takes to reach the screen.
    // Pressed where the drag began (the drag's end may lie below the view, on
    // the status bar), then round the other way.
    std::vector<double> single;
    onCircle(0);
    sleepMs(50);
    button(true);
    sleepMs(50);
    for (int m = 1; m <= 10; ++m) {
        const double sent = now();
        onCircle(-2 * m);
        double came = waitChange(w, box, picture, 30);
        if (came > 0)
            single.push_back(came - sent);
    }
    button(false);
    stage("single moves done");
    waitStill(w, box, quiet, picture);
    stage("still after the single moves");

    double view = -1;
    if (menuX >= 0) {
        // The title clicked, then the entry once the menu is seen open: a busy
        // program may open it late, and a click before that would miss.
        std::vector<unsigned> closed = capture(w, dropDown);
        movePointer(w, menuX, menuY);
        button(true);
        button(false);
        if (waitChange(w, dropDown, closed, 60) < 0)
            giveUp("the menu did not open");
        stage("menu open");
        sleepMs(100);
        std::vector<unsigned> before = capture(w, lower);
        movePointer(w, menuX, menuY + menuDy);
        sleepMs(100);
        const double clicked = now();
        button(true);
        button(false);
        double came = waitChange(w, lower, before, 120);
        if (came > 0) {
            // The last picture of the change: the map may come in more than one paint.
            picture = before;
            view = waitStill(w, lower, quiet, picture) - clicked;
        }
    }

    if (!shot.empty()) {
        // The window as it ends, to see what the figures were taken on.
        const Box all{0, 0, attributes.width, attributes.height};
        const std::vector<unsigned> pixels = capture(w, all);
        if (std::FILE* f = std::fopen(shot.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", all.w, all.h);
            for (unsigned p : pixels) {
                const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }

    const long peak = peakKib();
    sampling = false;
    std::printf("first=%.3f drag_frames=%zu drag_frame=%.3f drag_catchup=%.3f move_frame=%.3f view=%.3f "
                "peak_kib=%ld private_kib=%ld library_kib=%ld\n",
                first, changes.size(), median(intervals), catchup, median(single), view, peak, privatePeak.load(),
                statusKib(child, "RssFile"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 0;
}
