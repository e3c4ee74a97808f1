// ondrix-convert IN OUT.ox: what the importer reads from a CAD or mesh file,
// written as a scene file.

#include <cstdio>
#include <string>

#include "base/AtomicWrite.h"
#include "import/OxWriter.h"
#include "import/SceneImport.h"

// Runs one conversion straight through, with each step ending the program when it fails:
// arguments, format, reading into an ImportedScene, warnings, writing, and a closing line of
// counts. The exit status tells the failures apart: 2 for wrong arguments or an unknown format, 1
// when reading or writing fails, 0 otherwise. Errors go to standard error, while warnings and the
// closing line go to standard output.
static const char* const Usage =
    "Usage: ondrix-convert IN OUT.ox\n"
    "       ondrix-convert --help | --version\n"
    "  IN is a STEP (.step, .stp), IGES (.iges, .igs), BREP (.brep), OBJ, STL or PLY file.\n"
    "  Writes every Bezier piece of its faces (kind 5, or 8 when rational) and every\n"
    "  mesh (kind 1) as an Ondrix scene file, one group per solid, shell or mesh.\n"
    "  Scene files have no trimming: a trimmed face is written as the whole patches\n"
    "  that touch it, and one warning line names each such face.\n";

int main(int argc, char** argv)
{
    // Help and version count only as the sole argument: "--help x" makes argc 3, so "--help" is
    // then taken as IN.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc == 2 && (std::string(argv[1]) == "--version" || std::string(argv[1]) == "-V")) {
        std::printf("ondrix-convert %s\n", ONDRIX_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    const ImportFormat format = importFormatOf(in);
    if (format == ImportFormat::None) {
        std::fprintf(stderr, "ondrix-convert: \"%s\" is not a STEP, IGES, BREP, OBJ, STL or PLY file\n%s", in.c_str(),
                     Usage);
        return 2;
    }
    ImportedScene scene;
    std::string reason;
    if (!readImportedFile(in, format, scene, reason)) {
        std::fprintf(stderr, "ondrix-convert: cannot read \"%s\": %s\n", in.c_str(), reason.c_str());
        return 1;
    }
    // Trimmed faces don't change the exit status; their lines come before the write, so they are
    // printed even when it fails.
    for (const std::string& line : trimmedFaceWarnings(scene))
        std::printf("%s\n", line.c_str());
    // Whole or not at all: a full disk leaves the file that was there.
    const bool written = writeFileAtomically(
        out,
        [&](std::FILE* f) {
            // The stream's error flag is sticky, so one check after the last write also catches a
            // failure in an earlier one.
            writeSceneFile(scene, f);
            return std::ferror(f) == 0;
        },
        reason);
    if (!written) {
        std::fprintf(stderr, "ondrix-convert: cannot write \"%s\": %s\n", out.c_str(), reason.c_str());
        return 1;
    }
    std::printf("Wrote %d patches and %d meshes in %zu groups to \"%s\"\n", scene.patchCount(), scene.meshCount(),
                scene.groups.size(), out.c_str());
    return 0;
}
