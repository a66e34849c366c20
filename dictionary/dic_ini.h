#ifndef TESSELLON_DICTIONARY_DIC_INI_H_
#define TESSELLON_DICTIONARY_DIC_INI_H_

// Where the dictionary files are found: Dic.ini (see dic_places.h for where it is), section
// "Files".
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
// The second line of the message when the chosen large dictionary cannot be stored in
// Dic.ini (the first is the write's error); the file is loaded all the same.
inline constexpr char kChoiceNotRemembered[] =
    "The choice of dictionary could not be remembered: it holds for this run only.";

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_INI_H_
