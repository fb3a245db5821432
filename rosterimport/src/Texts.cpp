// The string-table texts of the roster import, with their built-in copies.
#include <map>

#include "platform/strings.h"
#include "rosterimport/ImportEntry.h"

namespace ri {

// The string table wins; the built-in copy serves only when the table's text is empty, and an id
// found in neither gives an empty string.
std::string Str(int id) {
  static const std::map<int, std::string> builtIn = {
      {25, "数据库连接失败，确认数据库\n%s\n是否在当前路径下!"},
      {33, "未命名"},
      {56, "比赛数据 |*.kvex;*.kvax|Tavrix比赛数据(.kvex)|*.kvex|棋协比赛数据(.kvax)|*.kvax||"},
      {94, "选手%d"},
      {138, "Excel电子表格文件 |*.xls;*.xlsx;||"},
      {141, "女"},
      {142, "当前赛事,系统内部赛事,系统外部赛事,从Excel 数据表中导入"},
      {143, "男"},
      {145, "姓名,团队,性别,电话,等级称号,证件号,备注,等级分,K值,组别,排名"},
      {272, "个人"},
      {343, "正在导入..\n%s%s%s%s"},
      {344, "[%s]该组不存在"},
      {345, "[%s]该组已经开赛"},
      {346, "[%s]中重复"},
      {347, "\n共导入%d组\n成功%d条,失败%d条"},
  };
  const std::string& s = pf::LoadStr(id);
  if (!s.empty()) return s;
  auto it = builtIn.find(id);
  return it == builtIn.end() ? std::string() : it->second;
}

std::string Fill(const std::string& format, const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
  const std::string* args[] = {&a, &b, &c, &d};
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      // Both markers take the next text in order, so numbers are passed as strings. A fifth marker
      // is dropped, and any other '%' is copied as it stands.
      if (next < 4) out += *args[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace ri

// BuildSheetEntries leaves troop alone when the team cell is blank, so this text is what such an
// entrant gets.
ImportEntry::ImportEntry() : troop(ri::Str(272)) {}
