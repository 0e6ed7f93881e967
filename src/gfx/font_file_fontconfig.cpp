/*
 * Asks fontconfig for the file of a family. The pattern lists the family (sans-serif when empty)
 * and then sans-serif, regular weight and roman slant, and it receives the configuration's and the
 * default substitutions. The best match supplies the path and face index. A failed FcInit or no
 * match leaves the path empty.
 */
#include "gfx/font_file.h"

#include <fontconfig/fontconfig.h>

TFontFile FindFontFile(const std::string& family) {
  TFontFile result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
  // A face the system does not know falls back to sans rather than to whatever
  // fontconfig's global default is.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &status);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      result.path = reinterpret_cast<const char*>(file);
    // The index stays 0 when the match carries none.
    FcPatternGetInteger(match, FC_INDEX, 0, &result.index);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}
