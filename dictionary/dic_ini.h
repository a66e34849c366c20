#ifndef TESSELLON_DICTIONARY_DIC_INI_H_
#define TESSELLON_DICTIONARY_DIC_INI_H_

// Where the dictionary files are found: Dic.ini in the program's folder, section "Files".
// Names are used exactly as written, with this file system's letter case: "Dic.ini" and the
// default "Full.Dic" must be spelt so, and a stored name matches only that file.

namespace tessellon::dictionary {

inline constexpr char kDicIniName[] = "Dic.ini";
inline constexpr char kFilesSection[] = "Files";
inline constexpr char kSmallDictionaryKey[] = "Small Dictionary";
inline constexpr char kMediumDictionaryKey[] = "Medium Dictionary";
inline constexpr char kLargeDictionaryKey[] = "Large Dictionary";
inline constexpr char kSmallDicDefault[] = "Small.Dic";
inline constexpr char kMediumDicDefault[] = "General.Dic";
inline constexpr char kLargeDicDefault[] = "Full.Dic";
inline constexpr char kLargeChooserTitle[] = "Select Large dictionary";

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_INI_H_
