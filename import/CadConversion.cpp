#include "import/CadConversion.h"

#include <BRep_Builder.hxx>
#include <GeomConvert_BSplineSurfaceToBezierSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "base/RangeThreads.h"
#include "base/Report.h"
#include "import/FaceSurface.h"
#include "import/FaceTrim.h"

namespace {

// The piece's net as homogeneous points, u reversed for a reversed face.
ImportedPatch pieceOf(const Handle(Geom_BezierSurface)& b, bool reversed)
{
    ImportedPatch p;
    p.degreeU = b->UDegree();
    p.degreeV = b->VDegree();
    // Poles are stored with v running fastest: with degrees 3 by 2, point (1, 2) lands at 1 * 3 +
    // 2 = 5.
    p.net.reserve(size_t(p.degreeU + 1) * size_t(p.degreeV + 1));
    for (int i = 0; i <= p.degreeU; ++i)
        for (int j = 0; j <= p.degreeV; ++j) {
            // Reversed at degree 3, i = 0 takes pole 4 and i = 3 takes pole 1 (poles count from
            // 1), which turns the patch's normal round.
            const int ui = reversed ? p.degreeU - i : i;
            const gp_Pnt P = b->Pole(ui + 1, j + 1);
            const double w = b->Weight(ui + 1, j + 1);
            if (w != 1.0)
                p.rational = true;
            p.net.push_back(Vec4{w * P.X(), w * P.Y(), w * P.Z(), w});
        }
    return p;
}

// The costly part of a face's conversion, which faces go through on threads
// of their own: its surface, its Bezier pieces and how its boundary covers
// each. An exception is kept, to be thrown again in the face's turn.
struct FacePieces {
    bool ok = false;
    std::string why;
    FaceSurface fs;
    std::vector<std::pair<ImportedPatch, TrimCover>> pieces;
    std::shared_ptr<TrimRegion> region;
    std::exception_ptr thrown;
};

void splitFace(const TopoDS_Face& face, FacePieces& out)
{
    FaceSurface& fs = out.fs;
    std::string& why = out.why;
    if (!convertFaceSurface(face, fs, why))
        return;
    std::vector<std::pair<ImportedPatch, TrimCover>>& pieces = out.pieces;
    std::shared_ptr<TrimRegion>& region = out.region;
    try {
        region = faceTrimRegion(face, fs);
        GeomConvert_BSplineSurfaceToBezierSurface split(fs.bspline);
        const int nu = split.NbUPatches(), nv = split.NbVPatches();
        TColStd_Array1OfReal uk(1, nu + 1), vk(1, nv + 1);
        split.UKnots(uk);
        split.VKnots(vk);
        double a0, a1, b0, b1;
        fs.bspline->Bounds(a0, a1, b0, b1);
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int i = 1; i <= nu; ++i)
            for (int j = 1; j <= nv; ++j) {
                TrimWindow w{(uk(i) - a0) / (a1 - a0), (uk(i + 1) - a0) / (a1 - a0), (vk(j) - b0) / (b1 - b0),
                             (vk(j + 1) - b0) / (b1 - b0)};
                if (reversed)
                    std::swap(w.s0, w.s1);
                ImportedPatch p = pieceOf(split.Patch(i, j), reversed);
                p.window = w;
                pieces.emplace_back(std::move(p), region ? classifyWindow(*region, w) : TrimCover::Inside);
            }
    } catch (const Standard_Failure& e) {
        why = std::string("a face that could not be split into Bezier pieces (Open CASCADE: ") + e.GetMessageString() +
              ")";
        return;
    }
    out.ok = true;
}

// The rest, in the faces' order: the pieces kept appended to the group.
bool keepFace(FacePieces& split, int groupIndex, ImportedScene& scene, std::string& why)
{
    if (split.thrown)
        std::rethrow_exception(split.thrown);
    if (!split.ok) {
        why = split.why;
        return false;
    }
    const FaceSurface& fs = split.fs;
    std::vector<std::pair<ImportedPatch, TrimCover>>& pieces = split.pieces;
    const std::shared_ptr<TrimRegion>& region = split.region;
    const int faceIndex = int(scene.faces.size());
    ImportedFace info;
    info.group = groupIndex;
    info.approximated = fs.approximated;
    info.normalError = fs.deviation.normal;
    info.curvatureError = fs.deviation.curvature;
    bool anyKept = false;
    for (const auto& piece : pieces)
        anyKept = anyKept || piece.second != TrimCover::Outside;
    if (!anyKept) {
        // A boundary that leaves nothing of its own face is not one: show the
        // face untrimmed rather than lose it.
        report("Warning: the boundary of face %d leaves nothing of it; the face is shown untrimmed \n",
                    faceIndex + 1);
        for (auto& piece : pieces)
            piece.second = TrimCover::Inside;
    }
    ImportedGroup& group = scene.groups[size_t(groupIndex)];
    for (auto& piece : pieces) {
        if (piece.second == TrimCover::Outside)
            continue;
        if (piece.second == TrimCover::Crossed) {
            piece.first.trim = region;
            info.trimmed = true;
        }
        piece.first.face = faceIndex;
        group.patches.push_back(std::move(piece.first));
    }
    scene.faces.push_back(info);
    return true;
}

}  // namespace

bool convertFace(const TopoDS_Face& face, int groupIndex, ImportedScene& scene, std::string& why)
{
    FacePieces split;
    splitFace(face, split);
    return keepFace(split, groupIndex, scene, why);
}

namespace {

// A group name not yet used in this file: the name, else the name with 2, 3 ...
std::string uniqueName(std::map<std::string, int>& used, const std::string& name)
{
    std::string candidate = name;
    // Counts on until a name is free: a second "bolt" becomes "bolt 2", or "bolt 3" if "bolt 2" is
    // taken as well.
    for (int k = 2; used.count(candidate); ++k)
        candidate = name + " " + std::to_string(k);
    used[candidate] = 1;
    return candidate;
}

}  // namespace

void convertCadShapes(const std::vector<NamedShape>& parts, ImportedScene& scene, int& skippedFaces,
                      std::string& why)
{
    std::map<std::string, int> used;
    int solids = 0, shells = 0;
    // Every face with its group, in the order the groups take them.
    std::vector<std::pair<TopoDS_Face, int>> faces;
    auto convertUnit = [&](const TopoDS_Shape& unit, const std::string& name) {
        scene.groups.push_back(ImportedGroup{uniqueName(used, name), {}, {}});
        const int groupIndex = int(scene.groups.size()) - 1;
        for (TopExp_Explorer e(unit, TopAbs_FACE); e.More(); e.Next())
            faces.emplace_back(TopoDS::Face(e.Current()), groupIndex);
    };
    // Faces outside shells, of every part, by IGES level: one group a level, in
    // the order the levels come first (a surface set has a part a face).
    std::vector<std::pair<std::string, TopoDS_Compound>> loose;
    for (const NamedShape& part : parts) {
        // The part's units: its solids and its shells outside solids.
        std::vector<std::pair<TopoDS_Shape, std::string>> units;
        for (TopExp_Explorer e(part.shape, TopAbs_SOLID); e.More(); e.Next())
            units.emplace_back(e.Current(), "solid " + std::to_string(++solids));
        for (TopExp_Explorer e(part.shape, TopAbs_SHELL, TopAbs_SOLID); e.More(); e.Next())
            units.emplace_back(e.Current(), "shell " + std::to_string(++shells));
        for (size_t k = 0; k < units.size(); ++k) {
            std::string name = units[k].second;
            if (!part.name.empty())
                name = units.size() == 1 ? part.name : part.name + " " + std::to_string(k + 1);
            convertUnit(units[k].first, name);
        }
        for (TopExp_Explorer e(part.shape, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) {
            size_t at = 0;
            while (at < loose.size() && loose[at].first != part.layer)
                ++at;
            if (at == loose.size()) {
                loose.emplace_back(part.layer, TopoDS_Compound());
                BRep_Builder().MakeCompound(loose.back().second);
            }
            BRep_Builder().Add(loose[at].second, e.Current());
        }
    }
    for (size_t k = 0; k < loose.size(); ++k) {
        // Named after the level, else "faces"; a single part's own name where it has one.
        std::string name = loose[k].first.empty() ? "faces" : "level " + loose[k].first;
        if (parts.size() == 1 && !parts[0].name.empty())
            name = parts[0].name;
        convertUnit(loose[k].second, name);
    }
    // Each face split on the load's threads, then kept face after face: the
    // scene, its warnings and its face numbers are the serial conversion's.
    std::vector<FacePieces> split(faces.size());
    runParts(int(faces.size()), evaluationThreads(), [&](int f) {
        try {
            OCC_CATCH_SIGNALS
            splitFace(faces[size_t(f)].first, split[size_t(f)]);
        } catch (...) {
            split[size_t(f)].thrown = std::current_exception();
        }
    });
    for (size_t f = 0; f < faces.size(); ++f) {
        std::string reason;
        if (!keepFace(split[f], faces[f].second, scene, reason)) {
            if (skippedFaces++ == 0)
                why = reason;
        }
        split[f] = FacePieces();  // its pieces are the scene's now
    }
}
