// A supersampled drawing surface for one card. Everything is drawn in card
// units (a card is 71 x 96 units whatever its pixel size) into a private
// DIB several times larger than the card, then averaged down into a
// CardImage, so edges come out smooth. The caller's device context is never
// drawn on directly.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace CardArt {

class CardImage;

constexpr double kCardW = 71.0;
constexpr double kCardH = 96.0;
constexpr double kCornerRadius = 4.5;

struct Pt {
    double x;
    double y;
};

using Path = std::vector<Pt>;

// x' = a*x + c*y + e, y' = b*x + d*y + f
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Pt Apply(Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This transform followed by o.
    Affine Then(const Affine& o) const;
    static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine Rotate(double radians);
};

// Path builders in whatever units the caller works in.
void AddCubic(Path& path, Pt p0, Pt c1, Pt c2, Pt p3, int steps = 14);
Path EllipsePath(double cx, double cy, double rx, double ry, int steps = 0);
Path RoundRectPath(double x0, double y0, double x1, double y1, double r);
Path Transformed(const Path& path, const Affine& t);

class CardCanvas {
public:
    // width x height is the card's size in output pixels.
    CardCanvas(int width, int height);
    ~CardCanvas();
    CardCanvas(const CardCanvas&) = delete;
    CardCanvas& operator=(const CardCanvas&) = delete;

    bool Ok() const { return bits_ != nullptr; }

    // The transform from the caller's coordinates to card units.
    const Affine& Transform() const { return xf_; }
    void SetTransform(const Affine& t) { xf_ = t; }

    void Clear(COLORREF color);
    void FillPath(const Path& path, COLORREF fill);
    void FillPathOutlined(const Path& path, COLORREF fill, COLORREF line, double lineWidth);
    void StrokePath(const Path& path, COLORREF line, double lineWidth, bool closed = false);
    void Line(Pt a, Pt b, COLORREF line, double lineWidth);
    // Many shapes of one colour in one go; filled shapes that overlap merge.
    void FillPaths(const std::vector<Path>& paths, COLORREF fill);
    void FillPathsOutlined(const std::vector<Path>& paths, COLORREF fill, COLORREF line, double lineWidth);
    void StrokePaths(const std::vector<Path>& paths, COLORREF line, double lineWidth, bool closed = false);
    void FillEllipse(double cx, double cy, double rx, double ry, COLORREF fill);
    void FillEllipseOutlined(double cx, double cy, double rx, double ry, COLORREF fill, COLORREF line,
                             double lineWidth);
    void FillRect(double x0, double y0, double x1, double y1, COLORREF fill);

    // Text centred on (cx, cy) in card units (no transform but translation),
    // capHeight the height of a capital letter; squeezed to fit maxWidth.
    void Text(const wchar_t* text, double cx, double cy, double capHeight, double maxWidth, COLORREF color,
              const wchar_t* face = L"Arial", int weight = FW_BOLD);

    // Later drawing is limited to a rectangle or a rounded rectangle in card
    // units; ClipNone lifts the limit.
    void ClipRect(double x0, double y0, double x1, double y1);
    void ClipRoundRect(double x0, double y0, double x1, double y1, double r);
    void ClipPath(const Path& path);
    void ClipNone();

    // Copies the rectangle (card units) turned by 180 degrees onto its image
    // about the card's centre, as the lower halves of real cards are printed.
    void RotateCopy(double x0, double y0, double x1, double y1);

    // Averages the drawing down to the card's pixels, keeping only what lies
    // inside its rounded outline. Null when the canvas could not be made.
    std::unique_ptr<CardImage> Resolve();

private:
    POINT ToDevice(Pt p) const;
    std::vector<POINT> ToDevice(const Path& path) const;
    void Polygons(const std::vector<Path>& paths, COLORREF fill, bool filled, COLORREF line, double lineWidth,
                  bool closed);
    double PenScale() const;

    int width_ = 0;   // output pixels
    int height_ = 0;
    int factor_ = 1;  // supersampling factor
    int devW_ = 0;    // supersampled pixels
    int devH_ = 0;
    double sx_ = 1;   // device pixels per card unit
    double sy_ = 1;
    Affine xf_;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    DWORD* bits_ = nullptr;
};

}  // namespace CardArt
