#ifndef TESSELLON_DICTIONARY_DIC_PLACES_H_
#define TESSELLON_DICTIONARY_DIC_PLACES_H_

#include <string>

// Where the dictionary module's files are, for a program in a build tree or a portable folder
// as much as for an installed one (programs in PREFIX/bin, data in PREFIX/share/tessellon):
//
// - The bundled dictionaries (Full.Dic, and the defaults Small.Dic and General.Dic): beside
//   the program, else in the installed data folder (../share/tessellon relative to the
//   program's folder).
// - Dic.ini: for an installed program, in the user's configuration folder,
//   $XDG_CONFIG_HOME/tessellon/Dic.ini (~/.config/tessellon/Dic.ini), whatever files its own
//   folder holds: it never writes into its own folder, not even for the superuser, and a
//   Dic.ini there is not read. For any other program (portable use: the build tree, a copy on
//   a stick), beside the program when one is there or the folder is the user's to write;
//   otherwise in the user's configuration folder too.
//
// What is installed is told by the layout, not by the files in it (one missing file, in a
// broken install or a prefix the user owns such as ~/.local, would turn it portable): a
// program in the build's install folder (CMAKE_INSTALL_FULL_BINDIR), or in a folder named as
// that one ("bin") beside the data folder's parent (PREFIX/bin beside PREFIX/share).

namespace tessellon::dictionary {

// The folder where the chooser opens for an installed program that has no configured file,
// when it exists: Debian's word lists.
inline constexpr char kSystemWordListFolder[] = "/usr/share/dict/";

// The installed data folder of a program in `program_dir` (ending in '/'), ending in '/'.
std::string DataFolder(const std::string& program_dir);

// The bundled file `name`: program_dir + name when it exists, else the data folder's when
// that exists, else program_dir + name.
std::string BundledFileName(const std::string& program_dir, const std::string& name);

// Whether a program in `program_dir` is installed (see above).
bool IsInstalledLayout(const std::string& program_dir);

struct DicIniPlace {
  std::string name;      // the full path of Dic.ini
  bool portable = true;  // beside the program
};

// Where Dic.ini is for a program in `program_dir` (see above). When no user configuration
// folder can be found, it is beside a portable program; for an installed one the name is
// empty: nothing is read, and a choice cannot be kept (its write-back says so).
DicIniPlace FindDicIni(const std::string& program_dir);

// The folder where the large dictionary's chooser opens: the program's folder for a portable
// program; otherwise the folder of `configured` (the file Dic.ini names, empty for none)
// when that folder exists, else kSystemWordListFolder when it exists, else empty (the
// toolkit's default).
std::string ChooserStartFolder(const DicIniPlace& place, const std::string& program_dir,
                               const std::string& configured);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_PLACES_H_
