// Names of the SWF tag codes.
#pragma once

#include <cstdint>
#include <string>

// Tag codes the readers refer to by name.
enum TSwfTagCode : uint16_t {
  SWF_TAG_End = 0,
  SWF_TAG_ShowFrame = 1,
  SWF_TAG_DefineSprite = 39,
};

// The name of a known tag code, or nullptr.
const char* SwfTagName(uint16_t code);

// The name of a known tag code, or "Unknown<code>" for any other code.
std::string SwfTagDisplayName(uint16_t code);
