/*
 * Puts the sprites named by the looks, and a small white block, into one RGBA atlas. Build takes
 * it from the last atlas kept in the process, else from baked files, else by painting and packing;
 * a text signature of the looks decides whether a kept or baked atlas matches. That leaves pixels
 * in memory and no texture, so Attach must follow before drawing: it uploads the pixels and
 * rewrites the coordinates of the sprites for where they landed. Save writes the files that Load
 * reads back, and needs an atlas already built.
 */
#include "front/sprites.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numeric>

#include <nlohmann/json.hpp>

#include "engine/number_text.h"
#include "front/baked_files.h"
#include "front/paint_kit.h"
#include "front/paint_painters.h"
#include "front/picture.h"

namespace th::front {

namespace {

// The gap keeps filtering at a sprite's edge from picking up its neighbour.
constexpr int kPadding = 2;  // transparent pixels between sprites, and around the atlas's edge
// Four texels a side leave a middle of two by two once a border of one is taken off for filtering.
constexpr int kWhiteSize = 4;

// ---- the painters, by name ----------------------------------------------------------------------

struct Painter {
    std::string_view name;  // the exact name, or a family's prefix
    bool family;
    // The size of the picture painted, and so of the sprite's place in the atlas.
    int width, height;
    // The context carries the sprite's name, so one function can serve a whole family.
    void (*paint)(Picture&, const paint::PaintContext&);
};

// Two names may share a painter, as star_lit and star_yellow do; each still gets its own place in
// the atlas.
constexpr Painter kPainters[] = {
    {"coin", false, 128, 128, paint::PaintCoin},
    {"lock", false, 128, 128, paint::PaintLock},
    {"icon_heart", false, 128, 128, paint::PaintHeart},
    {"icon_fang", false, 128, 128, paint::PaintFang},
    {"star_lit", false, 128, 128, paint::PaintGoldStar},
    {"star_yellow", false, 128, 128, paint::PaintGoldStar},
    {"star_grey", false, 128, 128, paint::PaintGreyStar},
    {"icon_star", false, 128, 128, paint::PaintIconStar},
    {"icon_cash", false, 128, 128, paint::PaintCash},
    {"icon_diamond", false, 128, 128, paint::PaintDiamond},
    {"icon_special", false, 128, 128, paint::PaintGift},
    {"icon_level", false, 128, 128, paint::PaintLevel},
    {"icon_xp", false, 128, 128, paint::PaintXp},
    {"skill_pounce", false, 128, 128, paint::PaintPounce},
    {"skill_roar", false, 128, 128, paint::PaintRoar},
    {"skill_stealth", false, 128, 128, paint::PaintStealth},
    {"skill_frenzy", false, 128, 128, paint::PaintFrenzy},
    {"skill_ambush", false, 128, 128, paint::PaintAmbush},
    {"quality_low_on", false, 170, 80, paint::PaintQuality<1, true>},
    {"quality_low_off", false, 170, 80, paint::PaintQuality<1, false>},
    {"quality_medium_on", false, 170, 80, paint::PaintQuality<2, true>},
    {"quality_medium_off", false, 170, 80, paint::PaintQuality<2, false>},
    {"quality_high_on", false, 170, 80, paint::PaintQuality<3, true>},
    {"quality_high_off", false, 170, 80, paint::PaintQuality<3, false>},
    {"shot_forest", false, 440, 220, paint::PaintForest},
    {"shot_hunt", false, 440, 220, paint::PaintHunt},
    {"shot_rivals", false, 440, 220, paint::PaintRivals},
    {"skin_", true, 256, 256, paint::PaintSkin},
};

// Kept out of the table so that PainterFor still answers null for an unknown name, while Paint has
// something to draw for it.
constexpr Painter kUnknownPainter{"", false, 128, 128, paint::PaintUnknown};

// Exact names are tried before families, so one member of a family can be given its own painter by
// adding an exact entry.
const Painter* PainterFor(std::string_view name) {
    for (const Painter& p : kPainters)
        if (!p.family && p.name == name) return &p;
    // The name must be longer than the prefix: "skin_" alone matches nothing.
    for (const Painter& p : kPainters)
        if (p.family && name.size() > p.name.size() && name.starts_with(p.name)) return &p;
    return nullptr;
}

}  // namespace

// Reads only the table, so it can be asked before Build.
bool SpriteAtlas::KnowsHowToPaint(std::string_view name) const { return PainterFor(name) != nullptr; }

namespace {

// Everything of the content that the painters read: the names, and the coats and looks they paint
// in. The same signature paints the same atlas.
std::string Signature(const Looks& looks) {
    // The text covers the content and not the painting code, so baked files have to be made again
    // when a painter or its size changes.
    std::string s;
    char number[64];
    auto put = [&](float v, char after) {  // 9 significant digits tell every float apart
        s.append(number, GeneralText(number, number + sizeof number, static_cast<double>(v), 9).ptr);
        s += after;
    };
    auto colour = [&](const Color& c) {
        for (const float v : {c.r, c.g, c.b, c.a}) put(v, ',');
    };
    // The separators keep neighbours apart, so "ab" differs from "a" and "b". Order counts too:
    // the same names listed differently give another signature.
    for (const std::string& name : looks.sprites) s += name + ";";
    for (const Looks::Skin& skin : looks.skins) s += skin.sprite + "=" + skin.material + ";";
    for (const Looks::Coat& coat : looks.coats) {
        s += coat.material + ":";
        colour(coat.look.coat);
        colour(coat.look.stripes);
    }
    for (const Looks::Species& prey : looks.prey) {
        s += prey.name + ":";
        colour(prey.look.color);
        colour(prey.look.accent);
        put(prey.look.length, ',');
        put(prey.look.width, ';');
    }
    for (const std::string& material : looks.rivalCoats) s += material + ";";
    return s;
}

// The last atlas painted in this process: a new launch on the same content does not paint again.
// While one thread paints, another that wants the same looks waits for it rather than painting
// them too.
struct Painted {
    // Guards all the fields below; LastPainted hands out the object without taking it.
    std::mutex lock;
    std::condition_variable painted;
    std::string painting;  // the signature being painted now, if any
    // What the kept atlas was painted from. It is set together with the fields below.
    std::string signature;
    std::map<std::string, SpriteAtlas::Sprite, std::less<>> sprites;
    SpriteAtlas::Sprite white;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};
Painted& LastPainted() {
    // Made on first use, which the language makes safe between threads, and kept until the process
    // ends.
    static Painted painted;
    return painted;
}

}  // namespace

// An empty folder name means no baked files are looked for.
void SpriteAtlas::Build(const Looks& looks) { Build(looks, std::string()); }

void SpriteAtlas::Build(const Looks& looks, const std::string& folder) {
    const std::string signature = Signature(looks);
    Painted& last = LastPainted();
    {
        std::unique_lock<std::mutex> hold(last.lock);
        // Waits only while these same looks are being painted; a thread that wants others goes on.
        // The condition is tested again after each wake.
        last.painted.wait(hold, [&] { return last.painting != signature; });
        // The check for pixels tells a kept atlas from the empty starting state.
        if (last.signature == signature && !last.pixels.empty()) {
            sprites_ = last.sprites;
            white_ = last.white;
            pixels_ = last.pixels;
            width_ = last.width;
            height_ = last.height;
            // The kept atlas belongs to no renderer, so this copy still has to be attached.
            texture_ = 0;
            return;
        }
        // Claimed under the same hold of the lock as the check above; a gap between them would let
        // a second thread with the same looks slip past as well.
        last.painting = signature;
    }
    // Whatever happens, a waiting thread is let go (and paints for itself when nothing was kept).
    struct Done {
        Painted& last;
        ~Done() {
            {
                // The inner scope lets go of the lock before the threads are woken, so they need
                // not wait for it again.
                const std::lock_guard<std::mutex> hold(last.lock);
                last.painting.clear();
            }
            last.painted.notify_all();
        }
    } done{last};
    // Paint replaces whatever the atlas held, so nothing has to be undone after a failed Load.
    if (folder.empty() || !Load(looks, folder)) Paint(looks);
    // Must run before `done` goes out of scope: woken earlier, a waiting thread would find nothing
    // kept and paint again.
    Remember(signature);
}

// Keeps full copies, so later changes to this atlas do not reach the kept one. It takes the lock
// itself and must not be called with it held, as the mutex is not recursive.
void SpriteAtlas::Remember(const std::string& signature) const {
    Painted& last = LastPainted();
    const std::lock_guard<std::mutex> hold(last.lock);
    last.signature = signature;
    last.sprites = sprites_;
    last.white = white_;
    last.pixels = pixels_;
    last.width = width_;
    last.height = height_;
}

namespace {
constexpr const char* kAtlasIndex = "sprites.json";
constexpr const char* kAtlasPixels = "sprites.png";
// Raise it when the layout changes: Load refuses any other number, and Build then paints.
constexpr int kAtlasFormat = 1;  // the index's layout
}  // namespace

bool SpriteAtlas::Save(const Looks& looks, const std::string& folder, std::string& error) const {
    namespace fs = std::filesystem;
    if (!MakeBakedFolder(folder, error)) return false;
    nlohmann::ordered_json index;
    index["format"] = kAtlasFormat;
    index["signature"] = Signature(looks);
    index["width"] = width_;
    index["height"] = height_;
    // Only the corner is stored, as the block's size is a constant.
    index["white"] = {white_.x, white_.y};
    nlohmann::ordered_json& sprites = index["sprites"] = nlohmann::ordered_json::object();
    // Places are stored in whole pixels; Load works out the texture coordinates again.
    for (const auto& [name, sprite] : sprites_) sprites[name] = {sprite.x, sprite.y, sprite.width, sprite.height};
    const std::string pixels = (fs::path(folder) / kAtlasPixels).string();
    if (!stbi_write_png(pixels.c_str(), width_, height_, 4, pixels_.data(), width_ * 4)) {
        error = "cannot write " + pixels;
        return false;
    }
    // The index goes last, so a failed write of the pixels does not leave a new index describing
    // them.
    return WriteBakedIndex((fs::path(folder) / kAtlasIndex).string(), index, error);
}

// Each refusal comes before the first member is changed, so returning false leaves the atlas as it
// was.
bool SpriteAtlas::Load(const Looks& looks, const std::string& folder) {
    namespace fs = std::filesystem;
    const nlohmann::json index = ReadBakedIndex((fs::path(folder) / kAtlasIndex).string());
    // The order matters: value() throws on anything but an object, and [] on a constant object
    // needs the key to be there, hence contains() first.
    if (!index.is_object() || index.value("format", 0) != kAtlasFormat || !index.contains("signature") ||
        !index["signature"].is_string() || index["signature"].get<std::string>() != Signature(looks))
        return false;
    // Every number a whole one, every sprite inside the atlas: anything else is not ours.
    const auto whole = [](const nlohmann::json& v) { return v.is_number_integer(); };
    if (!index.contains("width") || !index.contains("height") || !whole(index["width"]) || !whole(index["height"]))
        return false;
    const int64_t width = index["width"].get<int64_t>(), height = index["height"].get<int64_t>();
    // At the limit the pixels take 16384 × 16384 × 4 bytes, exactly 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    // `n` is 4 for a sprite's x, y, width and height, and 2 for the white block, whose size is
    // known.
    const auto inside = [&](const nlohmann::json& r, size_t n) {
        if (!r.is_array() || r.size() != n) return false;
        for (const nlohmann::json& v : r)
            if (!whole(v) || v.get<int64_t>() < 0) return false;
        const int64_t x = r[0].get<int64_t>(), y = r[1].get<int64_t>();
        const int64_t w = n == 4 ? r[2].get<int64_t>() : kWhiteSize, h = n == 4 ? r[3].get<int64_t>() : kWhiteSize;
        // Subtracting instead of adding x + w avoids overflow on huge numbers. In an atlas 256
        // wide, a sprite of 128 may start at 128 at most.
        return w <= width && h <= height && x <= width - w && y <= height - h;
    };
    if (!index.contains("white") || !inside(index["white"], 2) || !index.contains("sprites") ||
        !index["sprites"].is_object())
        return false;
    for (const auto& [name, r] : index["sprites"].items())
        if (!inside(r, 4)) return false;
    // Every name of the looks has its sprite (the signature says so; a damaged index might not).
    for (const std::string& name : looks.sprites)
        if (!index["sprites"].contains(name)) return false;

    const std::string pixelsFile = (fs::path(folder) / kAtlasPixels).string();
    int w = 0, h = 0, channels = 0;
    // Asks for four channels whatever the file holds; `channels` receives the file's own count and
    // is not used.
    stbi_uc* data = stbi_load(pixelsFile.c_str(), &w, &h, &channels, 4);
    if (!data) return false;
    // The places were checked against the index's size, so the picture must have that very size.
    const bool fits = w == width && h == height;
    if (fits) pixels_.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Freed before the test below, so both ways out release it.
    stbi_image_free(data);
    if (!fits) return false;

    width_ = w;
    height_ = h;
    texture_ = 0;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The narrowing loses nothing, as `inside` has held these numbers to the atlas's size.
    const auto at = [](const nlohmann::json& r, size_t i) { return static_cast<int>(r[i].get<int64_t>()); };
    const nlohmann::json& white = index["white"];
    // One texel is taken off each side: a block at x = 10 is sampled from 11 to 13.
    white_ = Sprite{0,
                    Rect{(static_cast<float>(at(white, 0)) + 1) / fw, (static_cast<float>(at(white, 1)) + 1) / fh,
                         (kWhiteSize - 2) / fw, (kWhiteSize - 2) / fh},
                    at(white, 0),
                    at(white, 1),
                    kWhiteSize,
                    kWhiteSize};
    sprites_.clear();
    for (const auto& [name, r] : index["sprites"].items()) {
        const int x = at(r, 0), y = at(r, 1), sw = at(r, 2), sh = at(r, 3);
        sprites_[name] = Sprite{0,
                                Rect{static_cast<float>(x) / fw, static_cast<float>(y) / fh,
                                     static_cast<float>(sw) / fw, static_cast<float>(sh) / fh},
                                x,
                                y,
                                sw,
                                sh};
    }
    return true;
}

void SpriteAtlas::Paint(const Looks& looks) {
    struct Item {
        std::string name;
        Picture picture;
        int x = 0, y = 0;
    };
    std::vector<Item> items;
    Picture white(kWhiteSize, kWhiteSize);
    white.Fill(paint::kWhite);
    // The empty name marks the white block, and is how the copying loop below knows it.
    items.push_back({"", std::move(white)});
    for (const std::string& name : looks.sprites) {
        const Painter* painter = PainterFor(name);
        if (!painter) painter = &kUnknownPainter;
        Picture picture(painter->width, painter->height);
        painter->paint(picture, paint::PaintContext{looks, name});
        items.push_back({name, std::move(picture)});
    }

    // Shelves, tallest first; the narrowest square-ish atlas that holds them all.
    std::vector<size_t> order(items.size());
    // Places in the list are sorted instead of the items, so the pictures are not moved about.
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort keeps equal heights in list order, so the same looks give the same layout.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].picture.Height() > items[b].picture.Height(); });
    int width = 256, used = 0;
    // Three sprites of 128 and the white block need three shelves at width 256, and used = 392 is
    // too tall. At 512 they share one shelf, used is 132, and the height becomes 256.
    for (;; width *= 2) {
        // Each width is packed afresh, overwriting the places of the attempt before.
        int x = kPadding, y = kPadding, shelf = 0;
        bool fits = true;
        for (size_t i : order) {
            const int w = items[i].picture.Width(), h = items[i].picture.Height();
            // Wider than the whole atlas, so no new shelf would help.
            if (w + 2 * kPadding > width) {
                fits = false;
                break;
            }
            // The shelf is full: the next begins below its tallest sprite.
            if (x + w + kPadding > width) {
                y += shelf + kPadding;
                x = kPadding;
                shelf = 0;
            }
            items[i].x = x;
            items[i].y = y;
            x += w + kPadding;
            shelf = std::max(shelf, h);
        }
        used = y + shelf + kPadding;
        if (fits && used <= width) break;
    }
    // Rounded up to a power of two. As the width is one too and `used` does not exceed it, the
    // height is never more than the width.
    int height = 1;
    while (height < used) height *= 2;

    width_ = width;
    height_ = height;
    // Clearing everything makes the padding transparent.
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    sprites_.clear();
    texture_ = 0;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    for (const Item& item : items) {
        const Picture& pic = item.picture;
        const std::vector<uint8_t>& src = pic.Pixels();
        // Copied row by row, because a row of the atlas is longer than one of the picture.
        for (int row = 0; row < pic.Height(); ++row)
            std::copy_n(src.begin() + static_cast<ptrdiff_t>(row) * pic.Width() * 4, pic.Width() * 4,
                        pixels_.begin() + (static_cast<ptrdiff_t>(item.y + row) * width + item.x) * 4);
        if (item.name.empty()) {
            // The middle texels: filtering there samples white only.
            white_ = Sprite{0,
                            Rect{(static_cast<float>(item.x) + 1) / fw, (static_cast<float>(item.y) + 1) / fh,
                                 (kWhiteSize - 2) / fw, (kWhiteSize - 2) / fh},
                            item.x,
                            item.y,
                            kWhiteSize,
                            kWhiteSize};
            continue;
        }
        // The coordinates are fractions of this atlas alone until Attach places it. A name listed
        // twice keeps its last copy.
        sprites_[item.name] = Sprite{0,
                                     Rect{static_cast<float>(item.x) / fw, static_cast<float>(item.y) / fh,
                                          static_cast<float>(pic.Width()) / fw, static_cast<float>(pic.Height()) / fh},
                                     item.x,
                                     item.y,
                                     pic.Width(),
                                     pic.Height()};
    }
}

void SpriteAtlas::Attach(Renderer& renderer, const TexturePlace& place) {
    TexturePlace at = place;
    // A place without a texture, or too small for the atlas, is passed over for a texture of its
    // own.
    if (!at.texture || at.w < width_ || at.h < height_) {
        const TextureId own = renderer.CreateTexture(width_, height_, pixels_.data(), true);
        at = TexturePlace{own, 0, 0, width_, height_, width_, height_};
    } else {
        renderer.UpdateTexture(at.texture, at.x, at.y, width_, height_, pixels_.data());
    }
    texture_ = at.texture;
    // Works from the stored pixel places and not from the old coordinates, so attaching again
    // elsewhere gives correct results.
    auto place_ = [&](Sprite& sprite, float inset) {
        sprite.texture = at.texture;
        sprite.uv = at.Uv(static_cast<float>(sprite.x) + inset, static_cast<float>(sprite.y) + inset,
                          static_cast<float>(sprite.width) - 2 * inset, static_cast<float>(sprite.height) - 2 * inset);
    };
    place_(white_, 1);  // the middle texels: filtering there samples white only
    for (auto& [name, sprite] : sprites_) place_(sprite, 0);
}

void SpriteAtlas::Attach(Renderer& renderer) { Attach(renderer, TexturePlace{}); }

// The pointer leads into the map: Attach updates the sprite behind it, but building the atlas
// again may leave it dangling.
const SpriteAtlas::Sprite* SpriteAtlas::Find(std::string_view name) const {
    const auto it = sprites_.find(name);
    return it != sprites_.end() ? &it->second : nullptr;
}

}  // namespace th::front
