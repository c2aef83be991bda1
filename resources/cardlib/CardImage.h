// A finished card: for each output pixel the summed colour of the
// supersamples that fall on the card and how many did. Kept apart from the
// drawing so a card drawn once can be put on the screen again cheaply.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace CardArt {

class CardImage {
public:
    struct Sample {
        uint16_t r;
        uint16_t g;
        uint16_t b;
        uint16_t count;  // supersamples on the card, 0 to area
    };

    CardImage(int width, int height, int area);
    CardImage(const CardImage&) = delete;
    CardImage& operator=(const CardImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Area() const { return area_; }
    Sample* Row(int y) { return samples_.data() + size_t(y) * width_; }
    const Sample* Row(int y) const { return samples_.data() + size_t(y) * width_; }
    size_t Bytes() const { return samples_.size() * sizeof(Sample); }

    // Blends the card over the destination at (x, y), in inverted colours if
    // asked; pixels the card does not touch are not written.
    bool Present(HDC dest, int x, int y, bool invert) const;

private:
    int width_;
    int height_;
    int area_;
    std::vector<Sample> samples_;
};

}  // namespace CardArt
