// ondrix-snapshot: the viewer's picture of a scene, rendered without a window
// or an X server. It opens, draws and reads side files through the same core
// calls as the window, so the two cannot drift apart.
#include <GL/gl.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/SectionDrawing.h"
#include "analysis/DraftAngle.h"
#include "analysis/MinimumRadius.h"
#include "app/SceneOpen.h"
#include "base/AtomicWrite.h"
#include "base/Fatal.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "render/DisplayCommands.h"
#include "render/Renderer.h"
#include "scene/DataPaths.h"
#include "scene/NumberFormat.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "scene/SideFiles.h"
#include "scene/ViewState.h"
#include "tools/OffscreenContext.h"
#include "tools/SnapshotBatch.h"
#include "tools/SnapshotOptions.h"

namespace {

const char* const Program = "ondrix-snapshot";

// The writer for `name`, PNG unless the name's suffix says otherwise; false with
// `reason` when the picture cannot be written there.
bool prepareWriter(const std::string& name, QImageWriter* writer, std::string* reason)
{
    const QString path = QFile::decodeName(name.c_str());
    QFileInfo info(path);
    QByteArray format = info.suffix().toLower().toLatin1();
    if (format.isEmpty())
        format = "png";
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        *reason = "no writer for the picture format \"" + format.toStdString() + "\"";
        return false;
    }
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    if (access(dir.constData(), W_OK) != 0) {
        *reason = "the folder " + dir.toStdString() + " is missing or not writable";
        return false;
    }
    writer->setFormat(format);
    return true;
}

// A fatal end of the scene (its message printed already) ends the program, at
// times with status 0: no picture is written then, so the status says so.
[[noreturn]] void endWithoutPicture(int status)
{
    std::fprintf(stderr, "%s: the scene ended the program: no picture written\n", Program);
    std::fflush(stderr);
    std::exit(status == 0 ? 1 : status);
}

// The picture of one scene in `context`, made for it when it has none yet (a
// batch worker draws one scene after another in its one context).
int renderPicture(const SnapshotOptions& o, const std::string& scene, const std::string& output,
                  OffscreenContext& context)
{
    std::string reason;
    QImageWriter writer;
    if (!prepareWriter(output, &writer, &reason)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", Program, output.c_str(), reason.c_str());
        return 1;
    }
    if (!context.created() && !context.create(o.width, o.height, o.samples, o.backend, &reason)) {
        std::fprintf(stderr, "%s: %s\n", Program, reason.c_str());
        return 3;
    }
    // The window's order: the context first, then the load and its reset. What
    // an earlier scene recorded in this context goes first.
    deleteRecordedDrawing();
    initRendering();
    setViewport(o.width, o.height);
    if (access(scene.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "%s: cannot read the scene %s: File Not Found\n", Program, scene.c_str());
        return 1;
    }
    // A scene that would end the viewer is one failed picture, whatever status
    // the viewer ends with.
    bool ended = false;
    if (!readSceneFile(scene.c_str(), &reason, BadScene::KeepShown, &ended)) {
        std::fprintf(stderr, "%s: cannot read the scene %s: %s%s%s%s\n", Program, scene.c_str(),
                     ended ? "The file cannot be shown." : "File might be nonexistent or unreadable.",
                     reason.empty() ? "" : " ", reason.c_str(), ended ? " (no picture written)" : "");
        return 1;
    }
    if (patchCount == 0) {
        // A picture of the background alone would pass for the scene's.
        std::fprintf(stderr, "%s: the scene %s holds no patches: no picture written\n", Program, scene.c_str());
        return 1;
    }
    if (o.scale >= 0) {
        scaleModeChosen = true;
        scaleMode = o.scale;
    }
    resetViewAfterLoad();
    if (o.pullGiven)
        for (int c = 0; c < 3; ++c)
            draftSettings.pull[c] = o.pull[c];
    if (o.threshold > 0)
        draftSettings.threshold = o.threshold;
    if (o.radius > 0)
        minimumRadius = o.radius;
    if (o.kind >= 0)
        curvatureKind = o.kind;
    for (int command : o.commands)
        runDisplayCommand(command);
    resetSections();
    for (const SectionPlane& plane : o.sections)
        addSection(plane);
    sectionCombsShown = o.combs;
    zoomFactor = o.zoom;
    setBackground(o.background);
    for (const SnapshotTurn& t : o.turns)
        turnView(t.degrees, t.axis[0], t.axis[1], t.axis[2]);
    // Two frames, as the window shows at least two: the first builds the display
    // list, the second replays it (and draws the reflection lines and the legend anew).
    drawFrame();
    drawFrame();
    glFinish();

    std::vector<unsigned char> pixels = context.readPixels();
    const QImage frame(pixels.data(), o.width, o.height, o.width * 4, QImage::Format_RGBA8888);
    // Encoded in memory, then written whole or not at all: a picture is
    // "written" only when its file is complete under its name.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    writer.setDevice(&buffer);
    if (!writer.write(frame.convertToFormat(QImage::Format_RGB888))) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", Program, output.c_str(),
                     writer.errorString().toLocal8Bit().constData());
        return 1;
    }
    if (!writeBytesAtomically(output, encoded.constData(), size_t(encoded.size()), reason)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", Program, output.c_str(), reason.c_str());
        return 1;
    }
    if (context.sampleCount() < o.samples)
        std::fprintf(stderr, "%s%d samples per pixel asked for, the renderer gives %d\n", RepeatedWarning, o.samples,
                     context.sampleCount());
    std::printf("Picture written: %s (%dx%d, %s, %d samples)\n", output.c_str(), o.width, o.height,
                context.backendName(), context.sampleCount());
    return 0;
}

// The start-up side files, as the window reads them (also beside the scene);
// --bounds overrides the file.
void readStartUpFiles(const SnapshotOptions& options, const std::string& scene)
{
    setScenePath(scene.c_str());
    readCurvatureBounds();
    readClippingPlanes(sceneSideFile("IN.Clipping").c_str());
    if (options.boundsGiven) {
        userMin = options.boundMin;
        userMax = options.boundMax;
        userMinGiven = userMaxGiven = 1;
    }
}

// What one scene's start-up files and drawing may leave set that the next
// scene of a worker must not find: the state a new process starts with.
struct StartState {
    int scaleMode, userMinGiven, userMaxGiven, backgroundColour;
    double manualLow, manualHigh, userMin, userMax, weightGauss, weightMean;
    double rampStops[RampStopCount];

    void keep()
    {
        scaleMode = ::scaleMode, userMinGiven = ::userMinGiven, userMaxGiven = ::userMaxGiven;
        backgroundColour = ::backgroundColour;
        manualLow = ::manualLow, manualHigh = ::manualHigh, userMin = ::userMin, userMax = ::userMax;
        weightGauss = ::weightGauss, weightMean = ::weightMean;
        std::copy(::rampStops, ::rampStops + RampStopCount, rampStops);
    }
    void restore() const
    {
        ::scaleMode = scaleMode, ::userMinGiven = userMinGiven, ::userMaxGiven = userMaxGiven;
        ::backgroundColour = backgroundColour;
        ::manualLow = manualLow, ::manualHigh = manualHigh, ::userMin = userMin, ::userMax = userMax;
        setCurvatureWeights(weightGauss, weightMean);
        std::copy(rampStops, rampStops + RampStopCount, ::rampStops);
    }
};

// A batch worker: scenes and picture names come on standard input, each
// ended by a NUL; after each picture a line "STATUS\n" goes to descriptor 3,
// its output flushed before. A fatal end of a scene ends the worker (the batch
// starts another for the scenes left).
int serveBatch(SnapshotOptions& options)
{
    StartState start;
    start.keep();
    substLevel = options.substLevel;
    fatalHandler = endWithoutPicture;
    OffscreenContext context;
    char* scene = nullptr;
    char* picture = nullptr;
    size_t sceneSize = 0, pictureSize = 0;
    while (getdelim(&scene, &sceneSize, '\0', stdin) > 0 && getdelim(&picture, &pictureSize, '\0', stdin) > 0) {
        start.restore();
        readStartUpFiles(options, scene);
        const int status = renderPicture(options, scene, picture, context);
        std::fflush(stdout);
        std::fflush(stderr);
        const std::string line = std::to_string(status) + "\n";
        if (write(3, line.data(), line.size()) != ssize_t(line.size()))
            break;
    }
    std::free(scene);
    std::free(picture);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Progress lines reach a pipe as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // For the image writers (JPEG is a plug-in); no display is opened.
    QCoreApplication application(argc, argv);
    useCNumberFormat();

    // A batch's worker: its options, then "- -" in place of a scene and a picture.
    const bool worker = argc > 1 && std::string(argv[1]) == BatchWorkerWord;
    if (worker) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    SnapshotOptions options;
    std::string error;
    if (!parseSnapshotOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", Program, error.c_str(), snapshotUsage(Program).c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", snapshotUsage(Program).c_str());
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", Program, ONDRIX_VERSION);
        return 0;
    }
    if (!setProgramDir(argv[0])) {
        std::fprintf(stderr, "%s: the program's path is too long (at most %d characters)\n", Program,
                     PathBufferSize - 1);
        return 2;
    }
    if (worker)
        return serveBatch(options);
    if (!options.outputDir.empty())
        return runSnapshotBatch(options);

    readStartUpFiles(options, options.scenes[0]);
    substLevel = options.substLevel;
    fatalHandler = endWithoutPicture;
    OffscreenContext context;
    return renderPicture(options, options.scenes[0], options.output, context);
}
