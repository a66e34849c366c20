/*
 * Makes the two global dictionaries, each given its file names by a lookup in Dic.ini unless the
 * WithoutDicIni form is used.
 */
#include "dictionary/dic.h"

#include "dictionary/dic_ini.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace tessellon::dictionary {

TDic* PrimaryDic = nullptr;
TDic* SecondaryDic = nullptr;

// The fields start as their declarations give (dic.h): no index yet (IndexStale), no range.
TDic::TDic(WithoutDicIni) : ProgramDir(platform::ProgramFolder()) {}

// The delegated constructor runs first because the path of Dic.ini is built from the ProgramDir it
// sets.
TDic::TDic() : TDic(WithoutDicIni{}) {
  LookUpDicNames(platform::IniFileSnapshot(DicIniPath(ProgramDir)));
}

TDic::TDic(const platform::IniFileSnapshot& dic_ini) : TDic(WithoutDicIni{}) {
  LookUpDicNames(dic_ini);
}

void MakeDictionaries() {
  const platform::IniFileSnapshot& dic_ini = ReadDicIniAtStart(platform::ProgramFolder());
  PrimaryDic = new TDic(dic_ini);
  SecondaryDic = new TDic(dic_ini);
}

void MakeDictionaries(TDic::WithoutDicIni without) {
  PrimaryDic = new TDic(without);
  SecondaryDic = new TDic(without);
}

}  // namespace tessellon::dictionary
