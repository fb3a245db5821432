#pragma once
// Text helpers of the platform link and the outside results sites: payload
// fields, dates, organiser names, full-width characters, and the regrouping
// of tied teams. Texts are UTF-8; where the platform counts GBK bytes the
// helpers answer what they would on the text's GBK form.
#include <string>

#include "matchedit/sysdate.h"
#include "platform/idcard.h"
#include "webpublish/export.h"

struct SysParameter;

// Trimmed; ",", "=", "&", "?" and ";" become blanks; line breaks become
// "<br>"; escaped for a JSON string; braces removed.
WP_API std::string CleanRecordField(std::string text);

// Year, month, day, hour, minute and second of "y-m-d h:m:s" or "y/m/d h:m:s"
// (fields not read are 0; day of week and milliseconds untouched). 0 for a
// null text, else 1.
WP_API int ParseDateTimeText(const char* text, SYSTEMTIME* out);

// The names of the committee members or of the partner units with the role
// code, in list order, joined by ",".
enum class UnitList { Committee, Partner };
WP_API std::string JoinUnitNames(const SysParameter* event, int role, UnitList list);

// Copies `source` to `target` with the ideographic space as one blank and the
// full-width ASCII characters as their ASCII; returns the source's end.
// `target` must hold as many bytes as the source.
WP_API const char* FullWidthToAscii(const char* source, char* target);

// 1 when the text's GBK form has a byte of 0xA0 or above.
WP_API int HasWideChar(std::string text);

// Removes every blank (0x20).
WP_API std::string& StripBlanks(std::string& text);

// Tied teams of the team tables: buckets of entries with equal values, the
// buckets in a doubly linked list.
struct TeamEntry {
  void* pMembers = nullptr;  // the team's member list
  float value = 0.0f;
  float value2 = 0.0f;
  std::string name;
  TeamEntry* next = nullptr;
  TeamEntry* prev = nullptr;
};

struct TeamBucket {
  TeamEntry* first = nullptr;
  TeamEntry* last = nullptr;
  float value = 0.0f;
  int count = 0;
  TeamBucket* next = nullptr;
  TeamBucket* prev = nullptr;
};

// Rebuilds `bucket` in place between its previous bucket and `following`:
// its entries are regrouped by their own value in ascending buckets, so tied
// teams stay tied. A head bucket keeps its storage.
WP_API void BuildTeamRanking(TeamBucket* bucket, TeamBucket* following, int position);
