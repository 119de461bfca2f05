/*
 * Turns text into textured quads, starting from the raw bytes of a TrueType font. Load runs
 * FontCheck over the bytes, keeps them and hands them to stb_truetype; Attach says which part of
 * which texture holds the glyphs. From then on Measure, Wrap, Fits and Draw all go through
 * GlyphOf, which rasterises a character the first time it is wanted at a size, packs it into the
 * atlas and remembers where it lies. They share that cache and the packing position, so merely
 * measuring text can fill the atlas or start it over. Text is laid out at whole pixel sizes, so
 * what Fits measures is what Draw draws.
 */
#include "front/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace th::front {

namespace {

// The side of the atlas a font makes for itself, and also the limit on one glyph's bitmap:
// Rasterise gives no pixels for a glyph this wide or this high.
constexpr int kAtlasSize = 1024;
constexpr size_t kMaxFontBytes = 64u << 20;
constexpr int kMaxPixelSize = 512;     // text drawn larger is drawn at this size
constexpr int kMaxCompositeDepth = 8;  // parts of parts of ... a glyph
constexpr int64_t kMaxGlyphVertices = 1 << 16;

// Packs four characters big-endian, as the file stores them: "head" becomes 0x68656164. The array
// of five counts the closing zero, so a literal of another length does not compile. The casts to
// uint8_t keep a character above 127 from spreading its sign bit.
uint32_t Tag(const char (&t)[5]) {
    return (uint32_t{static_cast<uint8_t>(t[0])} << 24) | (uint32_t{static_cast<uint8_t>(t[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(t[2])} << 8) | uint32_t{static_cast<uint8_t>(t[3])};
}

// The checks of a font file before stb_truetype reads it. stb_truetype trusts every count and
// offset it finds: each one it follows, for the tables and the functions the game calls, is
// checked here to lie inside its table, and each value it divides by or recurses on to be sane.
class FontCheck {
public:
    // Only a reference to the bytes is kept, so the vector must stay alive and unmoved until
    // Problem has returned.
    FontCheck(const std::vector<uint8_t>& f, size_t start) : f_(f), start_(start) {}

    // What is wrong with the font, or empty when stb_truetype reads only inside it.
    std::string Problem() {
        // The order matters: Directory proves that the tables exist, Header finds the glyph count
        // and the loca format, and the later steps read through both without checking again. The
        // first problem ends the chain.
        std::string p = Directory();
        if (p.empty()) p = Header();
        if (p.empty()) p = CharacterMap();
        if (p.empty()) p = Glyphs();
        return p;
    }
    int GlyphCount() const { return glyphs_; }

private:
    // A table's place, counted in bytes from the start of the file even when the font sits inside
    // a collection.
    struct Table {
        size_t at = 0, size = 0;
    };
    // A glyph's outline as stb_truetype builds it: how many vertices at most, and how far from the
    // origin its points lie at most (font units).
    struct Outline {
        // Glyph's progress on this outline. Reading marks a glyph that is still open further up
        // the recursion, which is how a loop of composites is caught; Read lets a part shared by
        // many glyphs be walked once.
        enum State : uint8_t { Unread, Reading, Read } state = Unread;
        int64_t vertices = 0;
        double extent = 0;
    };

    // Big-endian reads with no bounds check of their own: every caller must first have shown that
    // the bytes lie inside the file.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>((f_[at] << 8) | f_[at + 1]); }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return (uint32_t{U16(at)} << 16) | U16(at + 2); }

    std::string Directory() {
        if (start_ > f_.size() || f_.size() - start_ < 12) return "no table directory";
        const uint32_t version = U32(start_);
        if (version == Tag("OTTO")) return "CFF outlines (an OpenType font without a glyf table) are not read";
        if (version != 0x00010000u && version != Tag("true")) return "not a TrueType font";
        tables_ = U16(start_ + 4);
        // Comparing by division keeps the sum small, and the line above has already shown that the
        // subtraction cannot go below zero. Each entry takes 16 bytes after a 12-byte header.
        if (tables_ == 0 || (f_.size() - start_ - 12) / 16 < tables_)
            return "a table directory past the end of the file";
        for (size_t i = 0; i < tables_; ++i) {
            const size_t entry = start_ + 12 + i * 16;
            // Both are 32-bit in the file; adding them as 64-bit numbers keeps a huge offset from
            // wrapping round to a small sum that would pass.
            const uint64_t offset = U32(entry + 8), length = U32(entry + 12);
            if (offset + length > f_.size()) return "a table past the end of the file";
        }
        // The later steps dereference Find's result for these names without looking, which is
        // sound only because a missing one stops here.
        for (const auto* name : {&"cmap", &"head", &"hhea", &"hmtx", &"maxp", &"loca", &"glyf"})
            if (!Find(*name)) return std::string("no ") + *name + " table";
        return "";
    }

    // The first table of the directory with the tag, as stb_truetype finds it.
    std::optional<Table> Find(const char (&name)[5]) const {
        const uint32_t tag = Tag(name);
        for (size_t i = 0; i < tables_; ++i) {
            const size_t entry = start_ + 12 + i * 16;
            if (U32(entry) == tag) return Table{U32(entry + 8), U32(entry + 12)};
        }
        return std::nullopt;
    }

    std::string Header() {
        const Table head = *Find("head"), hhea = *Find("hhea"), hmtx = *Find("hmtx"), maxp = *Find("maxp");
        if (head.size < 54) return "a head table shorter than 54 bytes";
        longOffsets_ = U16(head.at + 50);
        if (longOffsets_ > 1) return "head's indexToLocFormat is " + std::to_string(longOffsets_) + ", not 0 or 1";
        if (maxp.size < 6) return "a maxp table shorter than 6 bytes";
        glyphs_ = U16(maxp.at + 4);
        if (glyphs_ == 0) return "maxp's numGlyphs is 0";
        if (hhea.size < 36) return "an hhea table shorter than 36 bytes";
        // stb_truetype divides the pixel height by this difference to get its scale, so zero would
        // divide by zero and a negative one would turn the glyphs over.
        if (S16(hhea.at + 4) - S16(hhea.at + 6) < 1) return "hhea's ascender is not above its descender";
        const size_t metrics = U16(hhea.at + 34);
        if (metrics == 0) return "hhea's numberOfHMetrics is 0";
        if (metrics > static_cast<size_t>(glyphs_))
            return "hhea's numberOfHMetrics (" + std::to_string(metrics) + ") is more than the glyphs (" +
                   std::to_string(glyphs_) + ")";
        // The first glyphs have 4 bytes each, an advance and a bearing; the rest have a 2-byte
        // bearing and share the last advance. Three glyphs with two full metrics need 4 * 2 + 2 *
        // 1 = 10 bytes.
        if (hmtx.size < 4 * metrics + 2 * (static_cast<size_t>(glyphs_) - metrics))
            return "an hmtx table shorter than its metrics";
        return "";
    }

    std::string CharacterMap() {
        const Table cmap = *Find("cmap");
        if (cmap.size < 4) return "a cmap table shorter than its header";
        const size_t records = U16(cmap.at + 2);
        if ((cmap.size - 4) / 8 < records) return "cmap's encoding records run past the table";
        // The subtable stb_truetype reads: the last Unicode one.
        std::optional<uint32_t> chosen;
        for (size_t i = 0; i < records; ++i) {
            const size_t record = cmap.at + 4 + 8 * i;
            const uint16_t platform = U16(record), encoding = U16(record + 2);
            // There is no break because a later match must replace an earlier one: checking a
            // different subtable from the one that is read would prove nothing.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = U32(record + 4);
        }
        if (!chosen) return "no Unicode character map";
        if (*chosen >= cmap.size || cmap.size - *chosen < 4) return "a cmap subtable past the table";
        // `room` runs from the start of the subtable to the end of cmap, and `past` compares
        // against it in 64 bits, so the counts multiplied below cannot wrap.
        const size_t at = cmap.at + *chosen, room = cmap.size - *chosen;
        const uint16_t format = U16(at);
        const auto past = [&](uint64_t bytes) { return bytes > room; };
        switch (format) {
            case 0: {
                if (past(6) || past(U16(at + 2))) return "a cmap format 0 subtable past the table";
                return "";
            }
            case 6: {
                if (past(10) || past(10 + 2 * uint64_t{U16(at + 8)})) return "a cmap format 6 subtable past the table";
                return "";
            }
            case 4: {
                if (past(14)) return "a cmap format 4 subtable past the table";
                const uint16_t segments2 = U16(at + 6), range = U16(at + 8), selector = U16(at + 10),
                               shift = U16(at + 12);
                const uint32_t segments = segments2 / 2u;
                if (segments == 0 || segments2 % 2 != 0) return "a cmap format 4 subtable with no segments";
                // The search fields steer stb_truetype's binary search: they must be the ones the
                // segment count gives.
                uint32_t power = 1, log = 0;
                while (power * 2 <= segments) {
                    power *= 2;
                    ++log;
                }
                // With 5 segments the loop ends at power 4 and log 2, so the fields must be range
                // 8, selector 2 and shift 10 - 8 = 2.
                if (range != 2 * power || selector != log || shift != 2 * segments - 2 * power)
                    return "cmap format 4's search fields do not match its segment count";
                // A 14-byte header, 2 bytes of padding after the segment ends, and four 2-byte
                // arrays: ends, starts, deltas and offsets. For 5 segments that is 16 + 40 = 56
                // bytes.
                const uint64_t arrays = 16 + 8 * uint64_t{segments};
                if (past(arrays) || past(U16(at + 2)) || U16(at + 2) < arrays)
                    return "a cmap format 4 subtable past the table";
                const size_t ends = at + 14, starts = ends + 2 * segments + 2, offsets = starts + 4 * segments;
                for (uint32_t s = 0; s < segments; ++s) {
                    const uint16_t first = U16(starts + 2 * s), last = U16(ends + 2 * s);
                    const uint16_t offset = U16(offsets + 2 * s);
                    // An offset of 0 means the glyph id comes from the segment's delta alone, so
                    // no array is read; a segment that ends before it starts holds no character.
                    if (offset == 0 || first > last) continue;
                    // The glyph ids of the segment's characters lie `offset` bytes on from the offset.
                    const uint64_t end =
                        (offsets - at) + 2 * uint64_t{s} + offset + 2 * static_cast<uint64_t>(last - first) + 2u;
                    if (past(end)) return "a cmap format 4 segment's glyph ids run past the table";
                }
                return "";
            }
            case 12:
            case 13: {
                // The first test must come first, since it is what makes the group count at byte
                // 12 readable. Each group takes 12 bytes.
                if (past(16) || past(16 + 12 * uint64_t{U32(at + 12)}))
                    return "a cmap format " + std::to_string(format) + " subtable past the table";
                return "";
            }
            default: return "a cmap subtable of format " + std::to_string(format) + ", which is not read";
        }
    }

    std::string Glyphs() {
        const Table loca = *Find("loca");
        glyf_ = *Find("glyf");
        const uint64_t entry = longOffsets_ ? 4 : 2;
        // One entry more than there are glyphs: glyph g's data runs from entry g to entry g + 1,
        // so the last glyph needs an end too.
        if (loca.size / entry < static_cast<uint64_t>(glyphs_) + 1) return "a loca table shorter than the glyphs";
        locaAt_ = loca.at;
        uint64_t last = 0;
        for (int g = 0; g <= glyphs_; ++g) {
            const uint64_t at = LocaEntry(g);
            // Entries that never fall let Glyph subtract a start from an end without going below
            // zero, and mean that only the last one has to be compared with the size of glyf.
            // Equal neighbours are allowed: they are an empty glyph, such as a space.
            if (at < last) return "loca goes backwards at glyph " + std::to_string(g);
            last = at;
        }
        if (last > glyf_.size) return "loca points past the end of glyf";
        // Sized once and never grown during the walk, because Glyph and Composite hold references
        // into it across their recursion.
        outlines_.assign(static_cast<size_t>(glyphs_), Outline{});
        for (int g = 0; g < glyphs_; ++g) {
            std::string p = Glyph(g, 0);
            if (!p.empty()) return "glyph " + std::to_string(g) + ": " + p;
        }
        return "";
    }

    // The short format stores half the byte offset, so an entry of 50 means byte 100; the long
    // format stores the offset itself.
    uint64_t LocaEntry(int g) const {
        return longOffsets_ ? uint64_t{U32(locaAt_ + 4 * static_cast<size_t>(g))}
                            : 2 * uint64_t{U16(locaAt_ + 2 * static_cast<size_t>(g))};
    }

    // Checks one glyph and, through Composite, the parts it is made of, leaving the vertex count
    // and extent in outlines_ for any composite that uses it. An empty glyph passes with both at
    // zero. A negative contour count marks a composite.
    std::string Glyph(int g, int depth) {
        Outline& o = outlines_[static_cast<size_t>(g)];
        if (o.state == Outline::Read) return "";
        if (o.state == Outline::Reading) return "a composite glyph made of itself";
        if (depth > kMaxCompositeDepth)
            return "composite glyphs nested deeper than " + std::to_string(kMaxCompositeDepth);
        o.state = Outline::Reading;
        const size_t at = glyf_.at + LocaEntry(g), end = glyf_.at + LocaEntry(g + 1);
        std::string p = at == end       ? ""
                        : end - at < 10 ? "a glyph shorter than its header"
                        : S16(at) >= 0  ? Simple(o, at, end)
                                        : Composite(o, at, end, depth);
        outlines_[static_cast<size_t>(g)].state = Outline::Read;
        return p;
    }

    std::string Simple(Outline& o, size_t at, size_t end) {
        const size_t contours = static_cast<size_t>(S16(at));
        if (contours == 0) return "";
        size_t p = at + 10;
        // One 2-byte end for each contour and one more 2-byte number, the length of the
        // instructions, which is read just below.
        if ((end - p) / 2 < contours + 1) return "contour ends past the glyph";
        int last = -1;
        std::vector<size_t> starts;
        for (size_t c = 0; c < contours; ++c) {
            const int e = U16(p + 2 * c);
            // Rising ends mean each contour has at least one point, and that the last end gives
            // the number of points.
            if (e <= last) return "contour ends that do not rise";
            starts.push_back(static_cast<size_t>(last + 1));
            last = e;
        }
        const size_t points = static_cast<size_t>(last) + 1;
        p += 2 * contours;
        const size_t instructions = U16(p);
        p += 2;
        if (end - p < instructions) return "instructions past the glyph";
        p += instructions;
        std::vector<uint8_t> flags(points);
        uint8_t flag = 0, repeat = 0;
        for (size_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                if (p >= end) return "point flags past the glyph";
                flag = f_[p++];
                // Bit 8 says that the next byte counts further points with the same flag: a flag
                // of 9 followed by 3 covers four points, the one read now and three that only
                // count `repeat` down.
                if (flag & 8) {
                    if (p >= end) return "point flags past the glyph";
                    repeat = f_[p++];
                }
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        // The coordinates, as stb_truetype adds them up into 16-bit numbers.
        double extent = 0;
        // The file holds all x steps and then all y steps, so one loop runs twice, with bits 2 and
        // 16 for x and bits 4 and 32 for y. A short step is one byte whose sign the second bit
        // gives, so flag 0x12 with byte 5 moves x by +5. Without the short bit, the second bit
        // means no move and no bytes; otherwise a signed 16-bit step follows.
        for (const uint8_t shortBit : {uint8_t{2}, uint8_t{4}}) {
            const uint8_t sameBit = static_cast<uint8_t>(shortBit << 3);
            int32_t v = 0;
            for (size_t i = 0; i < points; ++i) {
                if (flags[i] & shortBit) {
                    if (p >= end) return "point coordinates past the glyph";
                    v += (flags[i] & sameBit) ? f_[p] : -f_[p];
                    ++p;
                } else if (!(flags[i] & sameBit)) {
                    if (end - p < 2) return "point coordinates past the glyph";
                    v += S16(p);
                    p += 2;
                }
                v = static_cast<int16_t>(v);
                extent = std::max(extent, std::fabs(static_cast<double>(v)));
            }
        }
        // A contour that starts off the curve is begun from its second point.
        for (size_t c = 0; c < contours; ++c) {
            const size_t next = c + 1 < contours ? starts[c + 1] : points;
            if (!(flags[starts[c]] & 1) && next - starts[c] < 2) return "a contour of one point off the curve";
        }
        // The same loose bound stb_truetype allocates by: each point gives at most one vertex, and
        // each contour may need two more to start and to close.
        o.vertices = static_cast<int64_t>(points + 2 * contours);
        o.extent = extent;
        return "";
    }

    // Walks the list of parts, checking each part's glyph before using its size. `o` grows to
    // cover all of them: the vertices add up, while the extent is the largest seen.
    std::string Composite(Outline& o, size_t at, size_t end, int depth) {
        size_t p = at + 10;
        for (bool more = true; more;) {
            if (end - p < 4) return "a composite part past the glyph";
            const uint16_t flags = U16(p), part = U16(p + 2);
            p += 4;
            if (!(flags & 2)) return "a composite part placed by matching points, which is not read";
            const size_t args = (flags & 1) ? 4 : 2;
            // The bytes of transform that follow: one scale for both axes, one for each axis, or a
            // full 2 by 2 matrix. The bits are tried in that order here and again below, so the
            // size checked matches what is read.
            const size_t scale = (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            if (end - p < args + scale) return "a composite part past the glyph";
            double m[6] = {1, 0, 0, 1, 0, 0};
            if (flags & 1) {
                m[4] = S16(p);
                m[5] = S16(p + 2);
            } else {
                m[4] = static_cast<int8_t>(f_[p]);
                m[5] = static_cast<int8_t>(f_[p + 1]);
            }
            p += args;
            // Fixed-point numbers with 14 fraction bits: 8192 stands for 0.5, and the range is -2
            // up to just under 2.
            const auto f2dot14 = [&](size_t k) { return S16(p + 2 * k) / 16384.0; };
            if (flags & 8) {
                m[0] = m[3] = f2dot14(0);
            } else if (flags & 0x40) {
                m[0] = f2dot14(0);
                m[3] = f2dot14(1);
            } else if (flags & 0x80) {
                m[0] = f2dot14(0), m[1] = f2dot14(1), m[2] = f2dot14(2), m[3] = f2dot14(3);
            }
            p += scale;
            more = flags & 0x20;
            if (part >= glyphs_)
                return "a composite part that is glyph " + std::to_string(part) + " of " + std::to_string(glyphs_);
            std::string problem = Glyph(part, depth + 1);
            if (!problem.empty()) return problem;
            // The recursion has filled this in by now, either just above or in an earlier walk
            // over the same glyph.
            const Outline& child = outlines_[part];
            o.vertices += child.vertices;
            if (o.vertices > kMaxGlyphVertices)
                return "a composite glyph of more than " + std::to_string(kMaxGlyphVertices) + " vertices";
            // Its points are moved as stb_truetype moves them; they must stay 16-bit numbers.
            const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
            const double e = child.extent;
            // The largest x any point within `e` of the origin can reach. A part scaled by 0.5,
            // with extent 1000 and moved by 100, reaches at most 0.5 * (0.5 * 1000 + 100) = 300:
            // stb_truetype applies the scale to the offset as well.
            const double x = sx * ((std::fabs(m[0]) + std::fabs(m[2])) * e + std::fabs(m[4]));
            const double y = sy * ((std::fabs(m[1]) + std::fabs(m[3])) * e + std::fabs(m[5]));
            o.extent = std::max({o.extent, x, y});
            if (o.extent > 32767) return "a composite part moved past 16-bit coordinates";
        }
        return "";
    }

    const std::vector<uint8_t>& f_;
    size_t start_;
    size_t tables_ = 0;
    int glyphs_ = 0;
    uint16_t longOffsets_ = 0;
    size_t locaAt_ = 0;
    Table glyf_;
    std::vector<Outline> outlines_;
};

}  // namespace

// `info` points into the font's bytes rather than owning them, so it is of use only while Font's
// file_ holds the same buffer.
struct Font::Impl {
    stbtt_fontinfo info{};
    int glyphs = 0;
    int ascent = 0, descent = 0, lineGap = 0;

    // The glyph of a character: stb_truetype's answer, or the missing-glyph glyph (0) for a
    // character map that names a glyph the font does not have.
    int GlyphOf(uint32_t codepoint) const {
        const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
        return g >= 0 && g < glyphs ? g : 0;
    }
    // A glyph's outline and a box about it (font units, y up): the glyph's box as the file gives it,
    // grown to every point of the outline (the file's box is not trusted). False for an empty glyph.
    struct Shape {
        stbtt_vertex* vertices = nullptr;
        int count = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // On true, the caller owns the vertices and must pass the shape to Free; on false there is
    // nothing to free.
    bool ShapeOf(int glyph, Shape& s) const {
        s.count = stbtt_GetGlyphShape(&info, glyph, &s.vertices);
        if (s.count <= 0) return false;
        if (!stbtt_GetGlyphBox(&info, glyph, &s.x0, &s.y0, &s.x1, &s.y1)) {
            // An inside-out box, so that the first point sets all four sides.
            s.x0 = s.y0 = INT32_MAX;
            s.x1 = s.y1 = INT32_MIN;
        }
        for (int i = 0; i < s.count; ++i) {
            const stbtt_vertex& v = s.vertices[i];
            s.x0 = std::min(s.x0, static_cast<int>(v.x)), s.x1 = std::max(s.x1, static_cast<int>(v.x));
            s.y0 = std::min(s.y0, static_cast<int>(v.y)), s.y1 = std::max(s.y1, static_cast<int>(v.y));
            // A quadratic curve stays within the triangle of its two ends and its control point,
            // so taking in the control point keeps the whole curve inside the box. Cubic curves
            // need no case because FontCheck turns CFF fonts away.
            if (v.type == STBTT_vcurve) {
                s.x0 = std::min(s.x0, static_cast<int>(v.cx)), s.x1 = std::max(s.x1, static_cast<int>(v.cx));
                s.y0 = std::min(s.y0, static_cast<int>(v.cy)), s.y1 = std::max(s.y1, static_cast<int>(v.cy));
            }
        }
        return true;
    }
    void Free(Shape& s) const {
        stbtt_FreeShape(&info, s.vertices);
        s.vertices = nullptr;
    }
};

namespace {
// The pixel size text is rasterised at: `pixelSize` rounded, from 1 to kMaxPixelSize.
int PixelSizeOf(float pixelSize) {
    // Written as a negation so that NaN lands here too, instead of reaching lround.
    if (!(pixelSize >= 1)) return 1;
    if (pixelSize >= static_cast<float>(kMaxPixelSize)) return kMaxPixelSize;
    return static_cast<int>(std::lround(pixelSize));
}
}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

// Reads the UTF-8 character at `i`, which must be below s.size(), and moves `i` past it. A
// malformed or cut-off sequence gives U+FFFD and moves on by one byte only, so the next valid
// character is still found. `i` moves on every path, which is what ends the callers' loops.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The first byte gives its low bits and each later one six more: E2 82 AC goes 0x2, 0x82,
    // 0x20AC.
    uint32_t cp = extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = byte(i + static_cast<size_t>(k));
        if ((n & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

bool Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + path;
        return false;
    }
    std::vector<uint8_t> file;
    char chunk[65536];
    // The last read usually comes up short and fails, yet has put bytes in the chunk; gcount keeps
    // them from being lost. The size is tested as the bytes arrive, so an oversized file is
    // dropped without being read whole.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        file.insert(file.end(), chunk, chunk + in.gcount());
        if (file.size() > kMaxFontBytes) {
            error = "the font " + path + " is larger than 64 MiB";
            return false;
        }
    }
    return Load(std::move(file), path, error);
}

bool Font::Load(std::vector<uint8_t> file, const std::string& name, std::string& error) {
    if (file.size() > kMaxFontBytes) {
        error = "the font " + name + " is larger than 64 MiB";
        return false;
    }
    // A collection: its first font.
    size_t start = 0;
    if (file.size() >= 16 && (uint32_t{file[0]} << 24 | uint32_t{file[1]} << 16 | uint32_t{file[2]} << 8 | file[3]) ==
                                 0x74746366u /* ttcf */)
        start = uint32_t{file[12]} << 24 | uint32_t{file[13]} << 16 | uint32_t{file[14]} << 8 | file[15];
    FontCheck check(file, start);
    if (const std::string problem = check.Problem(); !problem.empty()) {
        error = "not a TrueType font, or a damaged one: " + name + ": " + problem;
        return false;
    }
    // Nothing of the font loaded before has been touched up to here, so a file that fails the
    // check leaves it in use. The move has to come before stbtt_InitFont, which keeps the pointer
    // it is given.
    file_ = std::move(file);
    impl_->info = stbtt_fontinfo{};
    if (!stbtt_InitFont(&impl_->info, file_.data(), static_cast<int>(start))) {
        file_.clear();
        error = "not a TrueType font: " + name;
        return false;
    }
    impl_->glyphs = check.GlyphCount();
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    // The keys hold only a size and a character, so glyphs left from an earlier font would be
    // drawn for this one.
    glyphs_.clear();
    return true;
}

// Keeps a pointer to the renderer, which must outlive the font's use of it. The place may be part
// of a larger shared texture: glyph positions are counted from its corner.
void Font::Attach(Renderer& renderer, const TexturePlace& place) {
    renderer_ = &renderer;
    atlas_ = place;
    Clear();
}

void Font::Attach(Renderer& renderer) {
    const TextureId own = renderer.CreateTexture(kAtlasSize, kAtlasSize, nullptr);
    Attach(renderer, TexturePlace{own, 0, 0, kAtlasSize, kAtlasSize, kAtlasSize, kAtlasSize});
}

// Forgets every glyph and packs from the top left again; the old pixels stay until new glyphs
// overwrite them. Any reference GlyphOf has returned is dead after this.
void Font::Clear() {
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
}

float Font::LineHeight(float pixelSize) const { return std::round(pixelSize * 1.2f); }

// The top of the H above the baseline, scaled to pixels; 0 when no font is loaded or the glyph
// found has no outline.
float Font::CapHeight(float pixelSize) const {
    if (file_.empty()) return 0;
    Impl::Shape shape;
    if (!impl_->ShapeOf(impl_->GlyphOf('H'), shape)) return 0;
    impl_->Free(shape);
    return static_cast<float>(shape.y1) * stbtt_ScaleForPixelHeight(&impl_->info, pixelSize);
}

bool Font::Rasterise(uint32_t codepoint, int pixelSize, Bitmap& out) const {
    out = Bitmap{};
    if (file_.empty()) return false;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const int glyph = impl_->GlyphOf(codepoint);
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixelSize));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &bearing);
    // Set before the outline is looked at, because a space has an advance but no shape: callers
    // use it even when the result is false.
    out.advance = static_cast<float>(advance) * scale;
    Impl::Shape shape;
    if (!impl_->ShapeOf(glyph, shape)) return false;
    // Rounds the box outwards to whole pixels and turns y over, since fonts count up and bitmaps
    // down. At a scale of 1/64, a box from y -200 to 700 gives y0 = floor(-10.94) = -11 and y1 =
    // ceil(3.125) = 4, so 15 rows with the baseline 11 below the top.
    const int x0 = static_cast<int>(std::floor(static_cast<float>(shape.x0) * scale));
    const int y0 = static_cast<int>(std::floor(static_cast<float>(-shape.y1) * scale));
    const int x1 = static_cast<int>(std::ceil(static_cast<float>(shape.x1) * scale));
    const int y1 = static_cast<int>(std::ceil(static_cast<float>(-shape.y0) * scale));
    out.w = x1 - x0;
    out.h = y1 - y0;
    out.offsetX = x0;
    out.offsetY = y0;
    if (out.w > 0 && out.h > 0 && out.w < kAtlasSize && out.h < kAtlasSize) {
        out.coverage.assign(static_cast<size_t>(out.w) * static_cast<size_t>(out.h), 0);
        stbtt__bitmap target{out.w, out.h, out.w, out.coverage.data()};
        // Curves are flattened to within 0.35 pixels. Passing x0 and y0 shifts the outline so that
        // the box's corner falls on the bitmap's first pixel, and the 1 turns y over to match.
        stbtt_Rasterize(&target, 0.35f, shape.vertices, shape.count, scale, scale, 0, 0, x0, y0, 1, nullptr);
    }
    impl_->Free(shape);
    return !out.coverage.empty();
}

const Font::Glyph& Font::GlyphOf(uint32_t codepoint, int pixelSize) {
    // The size goes in the upper half and the character in the lower: an A at 16 pixels is
    // 0x1000000041, apart from the same A at any other size.
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    Bitmap bitmap;
    const bool drawn = Rasterise(codepoint, pixelSize, bitmap);
    g.advance = bitmap.advance;
    g.w = bitmap.w;
    g.h = bitmap.h;
    g.offsetX = static_cast<float>(bitmap.offsetX);
    g.offsetY = static_cast<float>(bitmap.offsetY);
    // Strictly smaller, so that the glyph and its one-pixel gap fit an empty atlas. The single
    // retry after Clear below relies on this to end.
    if (drawn && atlas_.texture && g.w < atlas_.w && g.h < atlas_.h) {
        // A shelf packer; a full atlas starts over (the text of the next frames fills it again).
        if (shelfX_ + g.w + 1 > atlas_.w) {
            shelfX_ = 0;
            shelfY_ += shelfH_ + 1;
            shelfH_ = 0;
        }
        if (shelfY_ + g.h + 1 > atlas_.h) {
            Clear();
            return GlyphOf(codepoint, pixelSize);
        }
        g.x = shelfX_;
        g.y = shelfY_;
        shelfX_ += g.w + 1;
        shelfH_ = std::max(shelfH_, g.h);
        scratch_.resize(bitmap.coverage.size() * 4);
        for (size_t i = 0; i < bitmap.coverage.size(); ++i) {
            // White in the first three bytes leaves the colour to the one Draw gives each quad;
            // the coverage in the fourth shapes the letter.
            scratch_[i * 4] = scratch_[i * 4 + 1] = scratch_[i * 4 + 2] = 255;
            scratch_[i * 4 + 3] = bitmap.coverage[i];
        }
        renderer_->UpdateTexture(atlas_.texture, atlas_.x + g.x, atlas_.y + g.y, g.w, g.h, scratch_.data());
    } else {
        // Cached all the same, so the character is not rasterised again and still moves the pen by
        // its advance. Attach clears these entries, so glyphs measured before there was an atlas
        // get their pixels afterwards.
        g.w = g.h = 0;  // nothing to draw, or too large for the atlas
    }
    return glyphs_.emplace(key, g).first->second;
}

// Adds up the advances with no kerning, just as Draw moves its pen. A line break counts as a
// character here, so callers pass single lines.
float Font::Measure(std::string_view text, float pixelSize) {
    const int size = PixelSizeOf(pixelSize);
    float w = 0;
    for (size_t i = 0; i < text.size();) w += GlyphOf(NextCodepoint(text, i), size).advance;
    return w;
}

// Leaves the lines in lines_ as byte ranges, each end exclusive, for the caller to read before the
// next call replaces them, and returns the widest line's width. A word with no space before it on
// its line is not split, so the result can exceed the box.
float Font::Wrap(std::string_view text, float boxWidth, int size) {
    // Lines: the text's own line breaks, and words wrapped at the box's width.
    lines_.clear();
    size_t lineStart = 0, lastBreak = std::string_view::npos;
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            lines_.emplace_back(lineStart, at);
            lineStart = i;
            lastBreak = std::string_view::npos;
            width = 0;
            continue;
        }
        if (cp == ' ') lastBreak = at;
        width += GlyphOf(cp, size).advance;
        if (width > boxWidth && lastBreak != std::string_view::npos && lastBreak > lineStart) {
            lines_.emplace_back(lineStart, lastBreak);
            lineStart = lastBreak + 1;
            i = lineStart;
            lastBreak = std::string_view::npos;
            width = 0;
        }
    }
    lines_.emplace_back(lineStart, text.size());
    float widest = 0;
    for (const auto& [from, to] : lines_)
        widest = std::max(widest, Measure(text.substr(from, to - from), static_cast<float>(size)));
    return widest;
}

// Asks beforehand what Draw returns afterwards, so the two tests must stay alike. The slack is one
// pixel across and 0.3 of a line down: two lines at size 20 are 48 high and still fit a box of
// 40.8.
bool Font::Fits(std::string_view text, const Rect& box, float pixelSize) {
    if (text.empty() || !atlas_.texture) return true;
    const int size = PixelSizeOf(pixelSize);
    const float widest = Wrap(text, box.w, size);
    const float lineHeight = LineHeight(static_cast<float>(size));
    return widest <= box.w + 1 && lineHeight * static_cast<float>(lines_.size()) <= box.h + lineHeight * 0.3f;
}

bool Font::Draw(Renderer& renderer, std::string_view text, const Rect& box, float pixelSize, Text::Align align,
                Color color) {
    if (text.empty() || !atlas_.texture) return true;
    const int size = PixelSizeOf(pixelSize);
    Wrap(text, box.w, size);

    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(size));
    const float ascent = static_cast<float>(impl_->ascent) * scale;
    const float lineHeight = LineHeight(static_cast<float>(size));
    const float total = lineHeight * static_cast<float>(lines_.size());
    // Centres the block of lines in the box, then each size within its taller line, then goes down
    // to the baseline. A box at y 100, 60 high, with one line of size 20 and an ascent of 15 gives
    // 100 + 18 + 2 + 15 = 135.
    float baseline =
        std::round(box.y + (box.h - total) * 0.5f + (lineHeight - static_cast<float>(size)) * 0.5f + ascent);
    float widest = 0;
    for (const auto& [from, to] : lines_) {
        const std::string_view line = text.substr(from, to - from);
        const float w = Measure(line, static_cast<float>(size));
        widest = std::max(widest, w);
        float pen = align == Text::Align::Left    ? box.x
                    : align == Text::Align::Right ? box.x + box.w - w
                                                  : box.x + (box.w - w) * 0.5f;
        // Only the start of the line is put on a whole pixel; the advances within it keep their
        // fractions, so the width agrees with Measure.
        pen = std::round(pen);
        for (size_t i = 0; i < line.size();) {
            // The reference is used up before the next call, which may add to the cache or clear
            // it.
            const Glyph& g = GlyphOf(NextCodepoint(line, i), size);
            if (g.w > 0 && g.h > 0) {
                // The offsets lead from the pen on the baseline to the bitmap's top left corner;
                // offsetY is negative for a glyph that rises above the baseline.
                const Rect quad{pen + g.offsetX, baseline + g.offsetY, static_cast<float>(g.w),
                                static_cast<float>(g.h)};
                const Rect uv = atlas_.Uv(static_cast<float>(g.x), static_cast<float>(g.y), static_cast<float>(g.w),
                                          static_cast<float>(g.h));
                renderer.Quad(atlas_.texture, quad, uv, color);
            }
            pen += g.advance;
        }
        baseline += lineHeight;
    }
    return widest <= box.w + 1 && total <= box.h + lineHeight * 0.3f;
}

}  // namespace th::front
