// tessellon-dict use [FILE]: the dictionary the window loads. With FILE, that file becomes
// the "Large Dictionary" of the Dic.ini the window reads, once it is known to load; without,
// the tool says which file the window will load and where that is set.
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/dict_command.h"
#include "cli/exit_status.h"
#include "cli/streams.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_ini.h"
#include "dictionary/dic_places.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace tessellon::cli {
namespace {

// The Dic.ini the window reads: the one for a program in this tool's folder, which is the
// window's.
dictionary::DicIniPlace WindowsDicIni() {
  return dictionary::FindDicIni(platform::ProgramFolder());
}

int ShowWindowsDictionary() {
  const dictionary::DicIniPlace place = WindowsDicIni();
  const std::string configured =
      platform::IniFileSnapshot(place.name)
          .ReadString(dictionary::kFilesSection, dictionary::kLargeDictionaryKey, "");
  const std::string key = std::string("\"") + dictionary::kLargeDictionaryKey + "\"";
  std::string line;
  if (!configured.empty()) {
    line = platform::FileExists(configured)
               ? "The window loads " + configured + ", the " + key + " named in " + place.name + "."
               : place.name + " names " + configured + " as the " + key +
                     ", but it does not exist: the window will ask for a dictionary.";
  } else {
    const std::string bundled =
        dictionary::BundledFileName(platform::ProgramFolder(), dictionary::kLargeDicDefault);
    line = platform::FileExists(bundled)
               ? "The window loads the bundled " + bundled + " (" + place.name + " names no " +
                     key + ")."
               : "The window will ask for a dictionary: " + place.name + " names no " + key +
                     " and there is no bundled " + bundled + ".";
  }
  DictOutput out;
  out << line << "\n";
  out.Flush();
  return kExitOk;
}

int Use(const std::string& file) {
  const CommandToolkit toolkit(/*assume_yes=*/false);
  dictionary::TDic dic{dictionary::TDic::WithoutDicIni{}};  // names its file itself
  if (!LoadInput(dic, file)) return kExitUsage;
  if (dic.EntryList.Empty()) {
    Say(kDictProgram, "Dictionary file " + file +
                          " holds no words: the window would find no squares; nothing written");
    return kExitIoError;
  }
  // The window reads the name from any folder it is started in.
  std::error_code error;
  std::string name = std::filesystem::absolute(file, error).lexically_normal().string();
  if (error) name = file;
  const dictionary::DicIniPlace place = WindowsDicIni();
  dictionary::WriteLargeDicName(place, name);
  DictOutput out;
  out << "The window will load " << name << " (" << dic.EntryList.Count()
      << " entries): it is the \"" << dictionary::kLargeDictionaryKey << "\" in " << place.name
      << " now. A window that is open keeps the dictionary it loaded until it is started "
         "again.\n";
  out.Flush();
  return kExitOk;
}

CommandRun ParseUse(const DictCommand& command, int argc, char** argv) {
  const ParsedLine line = ParseOptions(argc, argv, {});
  if (std::optional<CommandRun> done = HelpOrVersion(command, line)) return *done;
  if (line.operands.size() > 1) throw UsageError("use takes one FILE");
  if (line.operands.empty()) return ShowWindowsDictionary;
  const std::string& file = line.operands[0];
  if (file == "-") throw UsageError("use needs a file: the window cannot read standard input");
  return [file] { return Use(file); };
}

}  // namespace

const DictCommand kUseCommand = {
    "use",
    "[FILE]",
    "Makes FILE the window's dictionary: once FILE is known to load, its full name becomes the "
    "\"Large Dictionary\" of the Dic.ini that the window reads (beside the programs for a "
    "portable copy, else $XDG_CONFIG_HOME/tessellon/Dic.ini, by default "
    "~/.config/tessellon/Dic.ini), the file's other lines kept. Without FILE, says which "
    "dictionary the window will load and where that is set.",
    ParseUse,
};

}  // namespace tessellon::cli
