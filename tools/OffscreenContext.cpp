/*
 * Sets up an OpenGL context without a window and a framebuffer object to draw into, then hands the
 * drawn frame back as pixels. create tries the backends in turn, and the first to succeed records
 * itself in active before createFramebuffers runs in its context. Handles are stored as soon as
 * they exist, so the destructor can release what a failed attempt left behind. With multisampling,
 * drawing and reading use two framebuffers, which readPixels joins with a blit; without it both
 * names are the same object. The GL calls act on the current context, so it must still be current
 * when reading and destroying.
 */
#include "tools/OffscreenContext.h"

// Must stand before the GL headers: glext.h declares the framebuffer functions called below only
// when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstring>

OffscreenContext::~OffscreenContext()
{
    // The GL objects go first, while their context still exists. Names still 0 are ignored by the
    // delete calls, and so is the second delete when both framebuffers share one name.
    if (active != Backend::Automatic) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &drawFramebuffer);
        glDeleteFramebuffers(1, &resolveFramebuffer);
        glDeleteRenderbuffers(3, renderbuffers);
    }
    if (eglContext) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(eglDisplay, eglContext);
    }
    if (eglDisplay)
        eglTerminate(eglDisplay);
    if (osMesaContext)
        OSMesaDestroyContext(static_cast<OSMesaContext>(osMesaContext));
}

const char* OffscreenContext::backendName() const
{
    switch (active) {
    case Backend::Egl:
        return "EGL";
    case Backend::OsMesa:
        return "OSMesa";
    default:
        return "none";
    }
}

bool OffscreenContext::create(int w, int h, int requestedSamples, Backend backend, std::string* reason)
{
    width = w;
    height = h;
    std::string eglReason, osMesaReason;
    bool made = false;
    if (backend != Backend::OsMesa)
        made = createEgl(&eglReason);
    // Only Automatic reaches both backends: a request for Egl stops at its failure, and one for
    // OsMesa skips EGL. The reasons of all failed attempts are joined into one message.
    if (!made && backend != Backend::Egl)
        made = createOsMesa(&osMesaReason);
    if (!made) {
        *reason = "no OpenGL context";
        if (!eglReason.empty())
            *reason += "; EGL: " + eglReason;
        if (!osMesaReason.empty())
            *reason += "; OSMesa: " + osMesaReason;
        return false;
    }
    // A failure here leaves active set but ready false, so created() denies the context while the
    // destructor still frees its objects.
    ready = createFramebuffers(requestedSamples, reason);
    return ready;
}

bool OffscreenContext::createEgl(std::string* reason)
{
    // Asked without a display, EGL lists its client extensions, or returns null if it cannot,
    // hence the null test before the search.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        *reason = "no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display =
        getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        *reason = "the surfaceless display does not initialise";
        return false;
    }
    // Kept before the context is tried, so the display is terminated by the destructor even if the
    // steps below fail.
    eglDisplay = display;
    // Desktop OpenGL with the compatibility profile: the renderer is fixed-function.
    EGLContext context = EGL_NO_CONTEXT;
    // EGL creates contexts for the API bound at that moment, and its default is OpenGL ES, so this
    // must come before eglCreateContext.
    if (eglBindAPI(EGL_OPENGL_API)) {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
            config = nullptr;  // EGL_NO_CONFIG_KHR: Mesa takes a context without a config
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    }
    if (context == EGL_NO_CONTEXT) {
        *reason = "no desktop OpenGL context";
        return false;
    }
    eglContext = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *reason = "the context cannot be made current without a surface";
        return false;
    }
    active = Backend::Egl;
    return true;
}

bool OffscreenContext::createOsMesa(std::string* reason)
{
    // A 24-bit depth buffer, no stencil or accumulation buffer, and no context to share objects
    // with.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!context) {
        *reason = "no context";
        return false;
    }
    osMesaContext = context;
    // Drawing goes to the framebuffer object; the context's own buffer is one pixel.
    osMesaBuffer.assign(4, 0);
    // OSMesa keeps the pointer to this buffer, so it is a member and outlives the context; one
    // RGBA pixel of unsigned bytes takes the 4 bytes assigned above.
    if (!OSMesaMakeCurrent(context, osMesaBuffer.data(), GL_UNSIGNED_BYTE, 1, 1)) {
        *reason = "the context cannot be made current";
        return false;
    }
    active = Backend::OsMesa;
    return true;
}

bool OffscreenContext::createFramebuffers(int requestedSamples, std::string* reason)
{
    GLint maxSize = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (width > maxSize || height > maxSize) {
        *reason = "the picture is larger than the renderer's " + std::to_string(maxSize) + " pixels a side";
        return false;
    }
    // Clamped to what the driver offers: 16 asked for with a maximum of 8 gives 8, and a negative
    // request gives 0, which selects the branch without multisampling.
    samples = requestedSamples < maxSamples ? requestedSamples : maxSamples;
    if (samples < 0)
        samples = 0;

    glGenRenderbuffers(3, renderbuffers);
    glGenFramebuffers(1, &resolveFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    if (samples == 0) {
        // Drawn straight into the framebuffer that is read.
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
        // The shared name is how readPixels knows that no blit is needed.
        drawFramebuffer = resolveFramebuffer;
    } else {
        glGenFramebuffers(1, &drawFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        // Here renderbuffers[1] holds multisampled colour and [2] the depth; without multisampling
        // [1] is the depth and [2] stays without storage. Colour and depth must have the same
        // sample count for the framebuffer to be complete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[2]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[2]);
    }
    // Tests the framebuffer bound last, which is the one drawn into and stays bound for the
    // caller.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *reason = "the framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels is not complete (out of memory?)";
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

std::vector<unsigned char> OffscreenContext::readPixels()
{
    if (drawFramebuffer != resolveFramebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
        // glReadPixels cannot read a multisampled framebuffer, so the blit first averages the
        // samples into the single-sample one. Both rectangles must be the same size for such a
        // resolve.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Widened to size_t before multiplying, so large pictures don't overflow int; a width of 800
    // gives rows of 3200 bytes.
    const size_t row = size_t(width) * 4;
    std::vector<unsigned char> bottomUp(row * size_t(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // Puts the drawing target back for both reading and drawing, so that another frame can be
    // drawn in the same context.
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    std::vector<unsigned char> topDown(bottomUp.size());
    // OpenGL returns the bottom row first, so the rows are reversed: with height 3, row 0 is
    // copied from row 2, row 1 from itself and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&topDown[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    return topDown;
}
