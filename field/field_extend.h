// CFieldExtend: the grammar of a map's environment file ("<map>_env.txt" beside the mesh). Each
// "@" keyword reads its arguments and then calls the field's own setting function, the same
// one that the field script commands use, so the file writes straight into the field's state:
// title, sky, camera and its speeds and ranges, perspective, light, ambient colour and fog.
// A keyword whose arguments are faulty changes nothing; reading stops there.
#pragma once
#include "field/extend_parser.h"

class CFieldExtend : public CExtendParser {
 public:
  CFieldExtend() : CExtendParser("CFieldExtend") {}
  ~CFieldExtend() override = default;

  bool Parse(char* token) override;

  // One handler per keyword, each given the first argument token.
  bool ParseTitle(char* token);
  bool ParseSky(char* token);
  bool ParseCamera(char* token);
  bool ParseCameraSpeed(char* token);
  bool ParseCameraZoom(char* token);
  bool ParseCameraAxis(char* token);
  bool ParseCameraAngle(char* token);
  bool ParsePerspective(char* token);
  bool ParseLight(char* token);
  bool ParseAmbient(char* token);
  bool ParseFog(char* token);
};
