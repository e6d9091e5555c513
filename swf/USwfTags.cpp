#include "swf/USwfTags.h"

namespace {

struct TTagNameEntry {
  uint16_t Code;
  const char* Name;
};

// Every tag code that Flash players and authoring tools define, including
// FreeCharacter (3), which older players understand and ffmpeg still writes.
constexpr TTagNameEntry kTagNames[] = {
    {SWF_TAG_End, "End"},
    {SWF_TAG_ShowFrame, "ShowFrame"},
    {SWF_TAG_DefineShape, "DefineShape"},
    {SWF_TAG_FreeCharacter, "FreeCharacter"},
    {SWF_TAG_PlaceObject, "PlaceObject"},
    {SWF_TAG_RemoveObject, "RemoveObject"},
    {SWF_TAG_DefineBits, "DefineBits"},
    {SWF_TAG_DefineButton, "DefineButton"},
    {SWF_TAG_JPEGTables, "JPEGTables"},
    {SWF_TAG_SetBackgroundColor, "SetBackgroundColor"},
    {SWF_TAG_DefineFont, "DefineFont"},
    {SWF_TAG_DefineText, "DefineText"},
    {SWF_TAG_DoAction, "DoAction"},
    {SWF_TAG_DefineFontInfo, "DefineFontInfo"},
    {SWF_TAG_DefineSound, "DefineSound"},
    {SWF_TAG_StartSound, "StartSound"},
    {SWF_TAG_DefineButtonSound, "DefineButtonSound"},
    {SWF_TAG_SoundStreamHead, "SoundStreamHead"},
    {SWF_TAG_SoundStreamBlock, "SoundStreamBlock"},
    {SWF_TAG_DefineBitsLossless, "DefineBitsLossless"},
    {SWF_TAG_DefineBitsJPEG2, "DefineBitsJPEG2"},
    {SWF_TAG_DefineShape2, "DefineShape2"},
    {SWF_TAG_DefineButtonCxform, "DefineButtonCxform"},
    {SWF_TAG_Protect, "Protect"},
    {SWF_TAG_PlaceObject2, "PlaceObject2"},
    {SWF_TAG_RemoveObject2, "RemoveObject2"},
    {SWF_TAG_DefineShape3, "DefineShape3"},
    {SWF_TAG_DefineText2, "DefineText2"},
    {SWF_TAG_DefineButton2, "DefineButton2"},
    {SWF_TAG_DefineBitsJPEG3, "DefineBitsJPEG3"},
    {SWF_TAG_DefineBitsLossless2, "DefineBitsLossless2"},
    {SWF_TAG_DefineEditText, "DefineEditText"},
    {SWF_TAG_DefineSprite, "DefineSprite"},
    {SWF_TAG_ProductInfo, "ProductInfo"},
    {SWF_TAG_FrameLabel, "FrameLabel"},
    {SWF_TAG_SoundStreamHead2, "SoundStreamHead2"},
    {SWF_TAG_DefineMorphShape, "DefineMorphShape"},
    {SWF_TAG_DefineFont2, "DefineFont2"},
    {SWF_TAG_ExportAssets, "ExportAssets"},
    {SWF_TAG_ImportAssets, "ImportAssets"},
    {SWF_TAG_EnableDebugger, "EnableDebugger"},
    {SWF_TAG_DoInitAction, "DoInitAction"},
    {SWF_TAG_DefineVideoStream, "DefineVideoStream"},
    {SWF_TAG_VideoFrame, "VideoFrame"},
    {SWF_TAG_DefineFontInfo2, "DefineFontInfo2"},
    {SWF_TAG_DebugID, "DebugID"},
    {SWF_TAG_EnableDebugger2, "EnableDebugger2"},
    {SWF_TAG_ScriptLimits, "ScriptLimits"},
    {SWF_TAG_SetTabIndex, "SetTabIndex"},
    {SWF_TAG_FileAttributes, "FileAttributes"},
    {SWF_TAG_PlaceObject3, "PlaceObject3"},
    {SWF_TAG_ImportAssets2, "ImportAssets2"},
    {SWF_TAG_DefineFontAlignZones, "DefineFontAlignZones"},
    {SWF_TAG_CSMTextSettings, "CSMTextSettings"},
    {SWF_TAG_DefineFont3, "DefineFont3"},
    {SWF_TAG_SymbolClass, "SymbolClass"},
    {SWF_TAG_Metadata, "Metadata"},
    {SWF_TAG_DefineScalingGrid, "DefineScalingGrid"},
    {SWF_TAG_DoABC, "DoABC"},
    {SWF_TAG_DefineShape4, "DefineShape4"},
    {SWF_TAG_DefineMorphShape2, "DefineMorphShape2"},
    {SWF_TAG_DefineSceneAndFrameLabelData, "DefineSceneAndFrameLabelData"},
    {SWF_TAG_DefineBinaryData, "DefineBinaryData"},
    {SWF_TAG_DefineFontName, "DefineFontName"},
    {SWF_TAG_StartSound2, "StartSound2"},
    {SWF_TAG_DefineBitsJPEG4, "DefineBitsJPEG4"},
    {SWF_TAG_DefineFont4, "DefineFont4"},
    {SWF_TAG_EnableTelemetry, "EnableTelemetry"},
};

}  // namespace

const char* SwfTagName(uint16_t code) {
  for (const TTagNameEntry& e : kTagNames)
    if (e.Code == code) return e.Name;
  return nullptr;
}

std::string SwfTagDisplayName(uint16_t code) {
  if (const char* name = SwfTagName(code)) return name;
  return "Unknown" + std::to_string(code);
}
