#include "dictionary/dic.h"

#include "dictionary/dic_ini.h"
#include "platform/files.h"

namespace tessellon::dictionary {

TDic* PrimaryDic = nullptr;
TDic* SecondaryDic = nullptr;

TDic::TDic() : ProgramDir(platform::ProgramFolder()) {
  LetterStart.fill(0);
  Position = -1;
  IndexStale = true;
  Modified = false;
  MaxWordLength = 0;
  Loaded = false;
  LookUpDicNames();
}

void MakeDictionaries() {
  PrimaryDic = new TDic();
  SecondaryDic = new TDic();
}

}  // namespace tessellon::dictionary
