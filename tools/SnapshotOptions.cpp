/*
 * Turns the command line into a SnapshotOptions, and mode words into a list of display commands.
 * One pass over the arguments hands option values to small text parsers and collects the
 * positional arguments, whose number is judged only after the loop, once it is known whether an
 * output folder was given. The small parsers write through pointers and report just success or
 * failure; the loop words the error, except for the mode list, which brings its own message.
 * Options meant for batch workers are also kept as text in passOn.
 */
#include "tools/SnapshotOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "analysis/SectionDrawing.h"
#include "analysis/DraftAngle.h"
#include "render/DisplayCommands.h"

namespace {

// Whole-text number parses: trailing characters make the option bad.
bool parseDouble(const std::string& text, double* value)
{
    // Without this test an empty text would pass as 0: strtod would leave end at the terminator
    // and errno untouched.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // The isfinite test is needed besides errno, because strtod reads "inf" and "nan" without an
    // error.
    return *end == '\0' && errno == 0 && std::isfinite(*value);
}

// Accepts a decimal integer in low..high, both ends included. On failure *value keeps what it had,
// unlike in parseDouble.
bool parseInt(const std::string& text, long low, long high, int* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // The range is checked while the number is still a long, so the narrowing to int below cannot
    // change it as long as low and high fit an int.
    if (*end != '\0' || errno != 0 || v < low || v > high)
        return false;
    *value = int(v);
    return true;
}

// "640x480" gives 640 and 480. A second x fails, since "480x2" leaves trailing characters for
// parseInt. The width may already be written when the height is bad.
bool parseSize(const std::string& text, int* width, int* height)
{
    size_t x = text.find('x');
    return x != std::string::npos && parseInt(text.substr(0, x), 1, 16384, width) &&
           parseInt(text.substr(x + 1), 1, 16384, height);
}

// Reads AXIS:DEG, such as "y:30" or "1,0,1:45". The axis is stored as given, not scaled to unit
// length.
bool parseTurn(const std::string& text, SnapshotTurn* turn)
{
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string axis = text.substr(0, colon);
    double degrees = 0;
    if (!parseDouble(text.substr(colon + 1), &degrees))
        return false;
    turn->degrees = float(degrees);
    double a[3] = {0, 0, 0};
    if (axis == "x" || axis == "y" || axis == "z") {
        // The letter's distance from 'x' is the index: "z" gives 2, so the axis becomes 0,0,1.
        a[axis[0] - 'x'] = 1;
    } else {
        std::stringstream parts(axis);
        std::string part;
        int n = 0;
        while (std::getline(parts, part, ',')) {
            // The count is tested before a[n] is used, so a fourth component is refused instead of
            // being written past the array. An empty component, as in "1,,3", fails in
            // parseDouble.
            if (n == 3 || !parseDouble(part, &a[n]))
                return false;
            ++n;
        }
        // A zero vector has no direction to turn about, so it is refused, as are fewer than three
        // components.
        if (n != 3 || (a[0] == 0 && a[1] == 0 && a[2] == 0))
            return false;
    }
    for (int k = 0; k < 3; ++k)
        turn->axis[k] = float(a[k]);
    return true;
}

bool parseBounds(const std::string& text, double* low, double* high)
{
    // The colon after the first character: a leading minus belongs to the minimum.
    size_t colon = text.find(':', 1);
    // "-2:5" gives -2 and 5. Equal or reversed bounds fail, though both numbers are already stored
    // by then.
    return colon != std::string::npos && parseDouble(text.substr(0, colon), low) &&
           parseDouble(text.substr(colon + 1), high) && *low < *high;
}

}  // namespace

// Collects the commands in a local list and replaces *commands only on success, so a bad list
// leaves the caller's commands as they were. "mesh,curvature" gives 201, 203, 204, 207;
// "shaded,mesh" gives 204; "shaded" alone gives an empty list.
bool displayModeCommands(const std::string& list, std::vector<int>* commands, std::string* error)
{
    // The tests below treat DraftCommand to MinimumRadiusCommand as one range, so the command of a
    // new word must not fall into it unless it is such an analysis.
    static const struct {
        const char* word;
        int command;  // its View menu command (0: the shaded surfaces)
    } modes[] = {{"shaded", 0},     {"mesh", 204},     {"net", 202},        {"curvature", 207},
                 {"needles", 208},  {"highlight", 209}, {"reflection", 210}, {"draft", DraftCommand},
                 {"isophotes", IsophotesCommand}, {"bands", BandsCommand}, {"min-radius", MinimumRadiusCommand}};
    bool shaded = false;
    int exclusive = 0;
    std::vector<int> shown;
    std::stringstream words(list);
    std::string word;
    while (std::getline(words, word, ',')) {
        int found = -1;
        for (const auto& m : modes)
            if (word == m.word)
                found = m.command;
        if (found < 0) {
            *error = "unknown display mode \"" + word + "\"";
            return false;
        }
        // "shaded" has no command of its own; it only prevents the hiding commands at the end.
        if (found == 0) {
            shaded = true;
            continue;
        }
        // The analyses colour or mark the shown surfaces.
        if (found >= DraftCommand && found <= MinimumRadiusCommand)
            shaded = true;
        // At most one of these may be in the list, while mesh, net and needles combine freely with
        // any of them. Repeating the same word is no conflict, because exclusive then equals
        // found.
        if (found == 207 || found == 209 || found == 210 || (found >= DraftCommand && found <= MinimumRadiusCommand)) {
            if (exclusive != 0 && exclusive != found) {
                *error = "curvature, highlight and reflection exclude one another, as do draft, isophotes, bands and "
                         "min-radius (and them)";
                return false;
            }
            exclusive = found;
        }
        // A repeated word adds its command once, at the place of its first mention.
        bool again = false;
        for (int c : shown)
            again = again || c == found;
        if (!again)
            shown.push_back(found);
    }
    // Reached with an empty list, for which the loop finds no word at all.
    if (!shaded && shown.empty()) {
        *error = "no display mode in \"" + list + "\"";
        return false;
    }
    // After a load the surfaces of both families are shown; without "shaded" they
    // are hidden first, so that the later commands' own clears act as in the menu.
    commands->clear();
    if (!shaded) {
        commands->push_back(201);
        commands->push_back(203);
    }
    // The commands follow in the order of the words, after any hiding.
    commands->insert(commands->end(), shown.begin(), shown.end());
    return true;
}

// Returns false at the first error, with the fields parsed until then already changed, so *options
// is usable only after true. Options and positional arguments may be mixed in any order.
bool parseSnapshotOptions(int argc, char** argv, SnapshotOptions* options, std::string* error)
{
    SnapshotOptions& o = *options;
    std::vector<std::string> positional;
    bool modeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help and version end the parse at once with success: later arguments are not looked at,
        // and scenes may be missing, so the caller has to test these flags before using the rest.
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            return true;
        }
        if (arg == "-V" || arg == "--version") {
            o.version = true;
            return true;
        }
        // A lone "-" counts as positional, as does an empty argument.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--combs") {  // the one option without a value
            o.combs = true;
            o.passOn.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) {
            *error = "option " + arg + " needs a value";
            return false;
        }
        // The next argument is taken whatever it starts with, so that values with a leading minus
        // work, as in "--bounds -3:3".
        const std::string value = argv[++i];
        bool ok = true;
        bool passed = true;
        if (arg == "--mode") {
            ok = displayModeCommands(value, &o.commands, error);
            modeGiven = true;
            // Returns here so that the specific message from displayModeCommands is not replaced
            // by the general "bad value" one below.
            if (!ok)
                return false;
        } else if (arg == "--size") {
            ok = parseSize(value, &o.width, &o.height);
        } else if (arg == "--turn") {
            SnapshotTurn turn;
            ok = parseTurn(value, &turn);
            if (ok)
                o.turns.push_back(turn);
        } else if (arg == "--zoom") {
            double zoom = 0;
            ok = parseDouble(value, &zoom) && zoom > 0;
            o.zoom = float(zoom);
        } else if (arg == "--scale") {
            // The View menu's scales, by the names it gives them.
            const char* names[] = {"automatic", "symmetric", "robust", "", "histogram"};
            ok = false;
            // The position in the table is the stored scale number, so "histogram" gives 4;
            // reordering the names would change their meaning. An entry without a name cannot be
            // chosen.
            for (int m = 0; m < 5; ++m)
                if (*names[m] && value == names[m]) {
                    o.scale = m;
                    ok = true;
                }
        } else if (arg == "--kind") {
            const struct {
                const char* name;
                int kind;
            } kinds[] = {{"gaussian", 0}, {"mean", 1}, {"max", 2}, {"maximum", 2}, {"min", 3}, {"minimum", 3},
                         {"weighted", 4}};
            ok = false;
            for (const auto& k : kinds)
                if (value == k.name) {
                    o.kind = k.kind;
                    ok = true;
                }
        } else if (arg == "--background") {
            const char* styles[] = {"white", "black", "gradient"};
            ok = false;
            // The index is the stored style: 0 white, 1 black, 2 gradient.
            for (int b = 0; b < 3; ++b)
                if (value == styles[b]) {
                    o.background = b;
                    ok = true;
                }
        } else if (arg == "--bounds") {
            ok = parseBounds(value, &o.boundMin, &o.boundMax);
            o.boundsGiven = true;
        } else if (arg == "--pull") {
            ok = parsePullDirection(value, o.pull);
            o.pullGiven = true;
        } else if (arg == "--threshold") {
            // 0 means "not given" in SnapshotOptions, so it is refused as a value; the same holds
            // for the radius below.
            ok = parseDouble(value, &o.threshold) && o.threshold > 0 && o.threshold < 90;
        } else if (arg == "--radius") {
            ok = parseDouble(value, &o.radius) && o.radius > 0;
        } else if (arg == "-subst") {
            ok = parseInt(value, 0, 1000, &o.substLevel);
        } else if (arg == "--samples") {
            ok = parseInt(value, 0, 64, &o.samples);
        } else if (arg == "--renderer") {
            ok = value == "egl" || value == "osmesa";
            o.backend = value == "egl" ? OffscreenContext::Backend::Egl : OffscreenContext::Backend::OsMesa;
        } else if (arg == "--section") {
            SectionPlane plane;
            ok = parseAxisPlane(value, &plane);
            if (ok)
                o.sections.push_back(plane);
        } else if (arg == "--out-dir") {
            // An empty folder is refused because an empty outputDir is what marks the
            // single-picture mode after the loop.
            ok = !value.empty();
            o.outputDir = value;
            passed = false;
        } else if (arg == "--jobs") {
            // The lower limit of 1 leaves 0 to mean that the option was not given, which the check
            // for a single picture relies on.
            ok = parseInt(value, 1, 1024, &o.jobs);
            passed = false;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
        if (!ok) {
            *error = "bad value \"" + value + "\" for " + arg;
            return false;
        }
        // Option and value are kept as a pair and in the given order, which matters for repeated
        // options such as --turn.
        if (passed) {
            o.passOn.push_back(arg);
            o.passOn.push_back(value);
        }
    }
    // Without --mode the default goes through the same function; "shaded" is a known word, so the
    // result needs no check.
    if (!modeGiven)
        displayModeCommands("shaded", &o.commands, error);
    if (o.outputDir.empty()) {
        if (positional.size() != 2) {
            *error = positional.size() < 2 ? "a scene and an output picture are needed"
                                           : "one scene and one output picture, or --out-dir DIR with scenes";
            return false;
        }
        o.scenes = {positional[0]};
        o.output = positional[1];
        if (o.jobs != 0) {
            *error = "--jobs goes with --out-dir";
            return false;
        }
    } else {
        if (positional.empty()) {
            *error = "--out-dir needs at least one scene";
            return false;
        }
        // With a folder every positional argument is a scene, the last one too, and output is not
        // set.
        o.scenes = positional;
    }
    return true;
}

// The names, defaults and exclusions in this text are written by hand and must be kept in step
// with the parser's tables and the initial values in SnapshotOptions. program must not be null, as
// a std::string is built from it.
std::string snapshotUsage(const char* program)
{
    std::string p = program;
    return "usage: " + p + " [options] SCENE OUT.png\n" +
           "       " + p + " [options] --out-dir DIR SCENE...\n"
           "Renders a scene as the viewer shows it, without a display. JPEG for .jpg/.jpeg.\n"
           "options:\n"
           "  --mode LIST        what is shown, comma-separated: shaded, mesh (polygon mesh edges),\n"
           "                     net (control nets), curvature, needles, highlight, reflection,\n"
           "                     draft, isophotes, bands, min-radius; curvature, highlight,\n"
           "                     reflection and the last four exclude one another\n"
           "                     (default: shaded)\n"
           "  --size WxH         picture size in pixels (default: 700x700)\n"
           "  --turn AXIS:DEG    turn the view about an eye-space axis, x, y, z or a,b,c, by DEG\n"
           "                     degrees; repeatable, applied in order\n"
           "  --zoom F           zoom factor (default: 1)\n"
           "  --background white|black|gradient  behind the scene (default: white; gradient:\n"
           "                     vertical grey, light at the top)\n"
           "  --bounds MIN:MAX   curvature scale bound (default: IN.crvBounds, else automatic)\n"
           "  --pull X|Y|Z|x,y,z pull direction of --mode draft (default: Z)\n"
           "  --threshold DEG    draft threshold in degrees (default: 1)\n"
           "  --radius R         radius of --mode min-radius (default: 1)\n"
           "  --scale NAME       curvature scale: automatic, symmetric, robust (area quantiles)\n"
           "                     or histogram (equal area a colour band); default as the viewer:\n"
           "                     automatic for scene files, robust or histogram for imports\n"
           "  --kind NAME        curvature kind: gaussian, mean, max, min, weighted (default: gaussian)\n"
           "  -subst LEVEL       subdivision level of every group\n"
           "  --samples N        multisampling samples per pixel (default: 4; 0: none)\n"
           "  --renderer egl|osmesa  OpenGL through EGL only or OSMesa only (default: EGL,\n"
           "                     then OSMesa)\n"
           "  --section AXIS=V   a section by the plane normal to x, y or z at V, e.g. x=1.5;\n"
           "                     repeatable\n"
           "  --combs            the sections' curvature combs\n"
           "  --out-dir DIR      one picture per scene, DIR/NAME.png\n"
           "  --jobs N           scenes rendered at once with --out-dir (default: one per core)\n"
           "  -h, --help         this text\n"
           "  -V, --version      the version\n"
           "Side files as for the viewer: IN.crvBounds, IN.Clipping and ViewSize.in in the\n"
           "working directory or beside the scene, Ondrix.ini beside the program or in the\n"
           "user's configuration folder.\n"
           "Exit status: 0 done, 1 a scene or picture failed, 2 bad command line, 3 no OpenGL.\n";
}
