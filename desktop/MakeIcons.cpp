// Draws the icons of the program ("ondrix") and of its scene type
// ("application-x-ondrix-scene") into a hicolor icon tree: one SVG file each
// under scalable/ and PNG files of several sizes, all from the shapes below, so
// the pictures agree at every size.
//
// usage: make_icons OUTPUT_FOLDER   (writes OUTPUT_FOLDER/hicolor/...)

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Shapes live in a 256 x 256 box, y downwards, as in SVG.
constexpr int Box = 256;
const int PngSizes[] = {16, 24, 32, 48, 64, 128, 256};

struct Stop {
    double at;
    const char* colour;  // "#rrggbb"
};

struct Shape {
    const char* path;             // SVG path data: absolute M, L, C and Z only
    const char* fill;             // "#rrggbb", or "" for a gradient or no fill
    std::vector<Stop> gradient;   // linear gradient along (x1, y1) -> (x2, y2)
    double x1, y1, x2, y2;
    const char* stroke;           // "" for none
    double strokeWidth;
    double opacity;
};

// The colour ramp of the curvature map: blue, cyan, green, yellow, red.
const std::vector<Stop> Ramp = {
    {0.0, "#2040f0"}, {0.28, "#20c8f0"}, {0.5, "#30c040"}, {0.72, "#f8e020"}, {1.0, "#f03020"}};

// A curved sheet in the curvature colours with three highlight lines across it.
const std::vector<Shape> ProgramIcon = {
    {"M 44 16 L 212 16 C 228 16 240 28 240 44 L 240 212 C 240 228 228 240 212 240 "
     "L 44 240 C 28 240 16 228 16 212 L 16 44 C 16 28 28 16 44 16 Z",
     "", {{0, "#46586e"}, {1, "#1a222e"}}, 0, 16, 0, 240, "", 0, 1},
    {"M 34 122 C 86 70 150 52 224 82 C 218 126 210 164 218 200 C 158 178 94 204 40 220 "
     "C 50 188 46 156 34 122 Z",
     "", Ramp, 40, 96, 216, 204, "#0c1018", 6, 1},
    {"M 78 98 C 98 130 106 170 96 208", "", {}, 0, 0, 0, 0, "#ffffff", 9, 0.9},
    {"M 128 74 C 146 112 152 152 144 194", "", {}, 0, 0, 0, 0, "#ffffff", 9, 0.9},
    {"M 178 70 C 190 110 194 148 190 188", "", {}, 0, 0, 0, 0, "#ffffff", 9, 0.9},
};

// A page with a folded corner carrying a small curvature-coloured sheet.
const std::vector<Shape> SceneIcon = {
    {"M 52 12 L 170 12 L 220 62 L 220 244 L 52 244 Z", "#f6f6f4", {}, 0, 0, 0, 0, "#6e747c", 8, 1},
    {"M 170 12 L 170 62 L 220 62 Z", "#c8ccd2", {}, 0, 0, 0, 0, "#6e747c", 8, 1},
    {"M 72 146 C 104 112 144 100 196 118 C 192 150 188 178 194 206 C 152 192 112 210 76 222 "
     "C 82 198 80 172 72 146 Z",
     "", Ramp, 76, 124, 194, 214, "#0c1018", 6, 1},
    {"M 134 110 C 148 140 150 174 144 204", "", {}, 0, 0, 0, 0, "#ffffff", 9, 0.9},
};

// The path data as a Qt path; only the commands the shapes above use.
QPainterPath parsePath(const char* data)
{
    QPainterPath path;
    std::istringstream in(data);
    std::string command;
    while (in >> command) {
        double v[6] = {};
        if (command == "M" && in >> v[0] >> v[1])
            path.moveTo(v[0], v[1]);
        else if (command == "L" && in >> v[0] >> v[1])
            path.lineTo(v[0], v[1]);
        else if (command == "C" && in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5])
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (command == "Z")
            path.closeSubpath();
    }
    return path;
}

bool writeText(const QString& name, const QString& text)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream(&file) << text;
    return file.error() == QFile::NoError;
}

QString svg(const std::vector<Shape>& shapes)
{
    QString defs, body;
    int gradients = 0;
    for (const Shape& s : shapes) {
        QString fill = *s.fill ? QString(s.fill) : QStringLiteral("none");
        if (!s.gradient.empty()) {
            QString id = QStringLiteral("g%1").arg(++gradients);
            defs += QStringLiteral("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                   "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                        .arg(id).arg(s.x1).arg(s.y1).arg(s.x2).arg(s.y2);
            for (const Stop& stop : s.gradient)
                defs += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\"/>\n").arg(stop.at).arg(stop.colour);
            defs += QStringLiteral("    </linearGradient>\n");
            fill = QStringLiteral("url(#%1)").arg(id);
        }
        body += QStringLiteral("  <path d=\"%1\" fill=\"%2\"").arg(s.path, fill);
        if (*s.stroke)
            body += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"round\" "
                                   "stroke-linejoin=\"round\"")
                        .arg(s.stroke).arg(s.strokeWidth);
        if (s.opacity < 1)
            body += QStringLiteral(" opacity=\"%1\"").arg(s.opacity);
        body += QStringLiteral("/>\n");
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\">\n  <defs>\n%2  </defs>\n%3</svg>\n")
        .arg(Box).arg(defs, body);
}

QImage png(const std::vector<Shape>& shapes, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(double(size) / Box, double(size) / Box);
    for (const Shape& s : shapes) {
        QPainterPath path = parsePath(s.path);
        painter.setOpacity(s.opacity);
        if (!s.gradient.empty()) {
            QLinearGradient gradient(s.x1, s.y1, s.x2, s.y2);
            for (const Stop& stop : s.gradient)
                gradient.setColorAt(stop.at, QColor(stop.colour));
            painter.fillPath(path, gradient);
        } else if (*s.fill) {
            painter.fillPath(path, QColor(s.fill));
        }
        if (*s.stroke) {
            // Outlines keep at least one pixel at the smallest sizes.
            double width = std::max(s.strokeWidth, 1.0 * Box / size);
            painter.strokePath(path, QPen(QColor(s.stroke), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter.end();
    return image;
}

bool writeIcon(const QString& root, const char* context, const char* name, const std::vector<Shape>& shapes)
{
    QString scalable = QStringLiteral("%1/scalable/%2").arg(root, context);
    if (!QDir().mkpath(scalable) || !writeText(QStringLiteral("%1/%2.svg").arg(scalable, name), svg(shapes)))
        return false;
    for (int size : PngSizes) {
        QString folder = QStringLiteral("%1/%2x%2/%3").arg(root).arg(size).arg(context);
        if (!QDir().mkpath(folder) || !png(shapes, size).save(QStringLiteral("%1/%2.png").arg(folder, name), "PNG"))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    if (!writeIcon(root, "apps", "ondrix", ProgramIcon) ||
        !writeIcon(root, "mimetypes", "application-x-ondrix-scene", SceneIcon)) {
        std::fprintf(stderr, "%s: cannot write the icons into %s\n", argv[0], qPrintable(root));
        return 1;
    }
    return 0;
}
