#pragma once

#include <string>
#include <vector>

// An OpenGL context that needs no window and no X server, drawing into a
// framebuffer object of the picture's size (multisampled when asked, resolved on
// reading): Mesa through EGL's surfaceless platform, or OSMesa where EGL gives
// no context. Only the snapshot program links this: see tools/CMakeLists.txt for
// why the window program must not.
class OffscreenContext {
public:
    enum class Backend { Automatic, Egl, OsMesa };

    OffscreenContext() = default;
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;
    ~OffscreenContext();

    // Creates the context, makes it current and binds a framebuffer of
    // width x height pixels with a 24-bit depth buffer and `samples` samples per
    // pixel (0: none; more than the driver has: its most). Automatic tries EGL,
    // then OSMesa. False, with `reason` saying why, when no context is had.
    bool create(int width, int height, int samples, Backend backend, std::string* reason);
    // The finished frame as 8-bit RGBA, width * height * 4 bytes, top row first.
    std::vector<unsigned char> readPixels();

    bool created() const { return ready; }  // create succeeded
    const char* backendName() const;  // "EGL", "OSMesa" or "none"
    int sampleCount() const { return samples; }

private:
    bool createEgl(std::string* reason);
    bool createOsMesa(std::string* reason);
    bool createFramebuffers(int requestedSamples, std::string* reason);

    Backend active = Backend::Automatic;  // Automatic: no context
    bool ready = false;
    int width = 0, height = 0, samples = 0;
    void* eglDisplay = nullptr;
    void* eglContext = nullptr;
    void* osMesaContext = nullptr;
    std::vector<unsigned char> osMesaBuffer;
    unsigned drawFramebuffer = 0, resolveFramebuffer = 0;
    unsigned renderbuffers[3] = {0, 0, 0};
};
