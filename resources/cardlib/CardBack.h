// The back designs 53 to 68 (66 is not one): patterns and small pictures in
// a white-bordered frame.
#pragma once

#include "CardCanvas.h"

namespace CardArt {

constexpr int kFirstBack = 53;
constexpr int kLastBack = 68;

bool IsBackDesign(int design);
bool DrawBack(CardCanvas& canvas, int design);

}  // namespace CardArt
