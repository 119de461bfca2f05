// How the game's things look, as content describes them: what the views draw and the painters
// paint, without the game's own types. Content is read into these once per launch (scenes/looks.h
// makes them); the hunt's snapshot names a creature's model by a number of this table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace th {

// How a prey animal looks: a body of `length` × `width` body radii in `color`, its head and
// markings in `accent`.
struct PreyLook {
    Color color;
    Color accent;
    float length = 2;
    float width = 1;
};

// A tiger's coat, by the material name that the skins and the rival tigers wear.
struct CoatLook {
    Color coat;
    Color stripes;
};

struct Looks {
    // A language the game can be drawn in: each English text and what is drawn for it, where
    // "{}" stands for a run of digits ("Cash: {}").
    struct Language {
        std::string code;  // "en", "es", "de"
        std::string name;  // in itself: "Español"
        std::vector<std::pair<std::string, std::string>> strings;
    };
    std::vector<Language> languages;  // English first
    // The prey species, in content's order (a species' number is its place): models 0 to N-1.
    struct Species {
        std::string name;  // the creature's name ("deer")
        PreyLook look;
        float bodyRadius = 1;
    };
    std::vector<Species> prey;
    // The tigers' coats, by material name in name order: models N to N+C-1; model N+C is a tiger in
    // a coat content does not know.
    struct Coat {
        std::string material;
        CoatLook look;
    };
    std::vector<Coat> coats;
    std::vector<std::string> rivalCoats;              // the rival tigers' materials, in content's order
    std::string rivalName;                            // what a rival tiger is called on its status display
    float playerBodyRadius = 1, rivalBodyRadius = 1;  // the tigers' bodies
    // Each skin of the roster: its picture's sprite and the coat it wears, in roster order.
    struct Skin {
        std::string sprite;
        std::string material;
    };
    std::vector<Skin> skins;
    // Every sprite that content or the game's code puts on an image, in a fixed order.
    std::vector<std::string> sprites;

    // Where the hunt's ground lies, for the views that draw it.
    struct Ground {
        Vec3 position;  // the corner of its least x and z
        Vec3 size;
    };
    struct Glade {
        float x, z;    // its centre
        float hx, hz;  // its half extents
    };
    struct Land {
        std::vector<Ground> terrains;
        std::vector<Glade> glades;
        std::vector<Vec3> spawnPoints;
        Vec3 playerStart;
    } land;

    int32_t ModelCount() const { return static_cast<int32_t>(prey.size() + coats.size()) + 1; }
    // The model of the prey species `name`; -1 for none.
    int32_t PreyModel(std::string_view name) const {
        for (size_t k = 0; k < prey.size(); ++k)
            if (prey[k].name == name) return static_cast<int32_t>(k);
        return -1;
    }
    // The model of a tiger in coat `material` (the unknown coat's for a material without one).
    int32_t CoatModel(std::string_view material) const {
        for (size_t k = 0; k < coats.size(); ++k)
            if (coats[k].material == material) return static_cast<int32_t>(prey.size() + k);
        return static_cast<int32_t>(prey.size() + coats.size());
    }
    const Species* PreyOf(int32_t model) const {
        return model >= 0 && static_cast<size_t>(model) < prey.size() ? &prey[static_cast<size_t>(model)] : nullptr;
    }
    // The coat of tiger model `model`; null for another model or the unknown coat.
    const CoatLook* CoatOf(int32_t model) const {
        const int64_t k = static_cast<int64_t>(model) - static_cast<int64_t>(prey.size());
        return k >= 0 && static_cast<size_t>(k) < coats.size() ? &coats[static_cast<size_t>(k)].look : nullptr;
    }
    const CoatLook* CoatNamed(std::string_view material) const {
        for (const Coat& c : coats)
            if (c.material == material) return &c.look;
        return nullptr;
    }
};

}  // namespace th
