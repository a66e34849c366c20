#include "dictionary/dic.h"

#include "dictionary/dic_ini.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace tessellon::dictionary {

TDic* PrimaryDic = nullptr;
TDic* SecondaryDic = nullptr;

TDic::TDic(WithoutDicIni) : ProgramDir(platform::ProgramFolder()) {
  LetterStart.fill(0);
  Position = -1;
  IndexStale = true;
  Modified = false;
  MaxWordLength = 0;
  Loaded = false;
}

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
