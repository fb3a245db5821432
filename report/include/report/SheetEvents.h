#pragma once
// Event objects of the sheets printed without a dialog: the competition's
// QR-code sheet, the roll-call sheet and the bracket pictures.
#include <string>

#include "report/ReportEvent.h"

struct fGroup;
struct player;

// A picture handed in by the caller: its bytes and their length.
struct IMAGE {
  const unsigned char* pData = nullptr;
  unsigned int nSize = 0;
};

// The QR-code sheet: one record carrying the picture file, when there is one.
class RP_API CReportEvent : public CGridppReportEventImpl {
 public:
  std::string m_sPicturePath;
  rpt::Ref<rpt::Field> m_pCodefile;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }
};

// The roll-call sheet: number, name and team of every entrant with an empty
// check-in column per planned round (at most 30).
class RP_API CRollCalling : public CGridppReportEventImpl {
 public:
  static constexpr int kMaxRounds = 30;
  rpt::Ref<rpt::Field> m_pNumber, m_pName, m_pToop;
  rpt::Ref<rpt::Field> m_pRound[kMaxRounds];
  fGroup* m_pGroup = nullptr;
  int m_bTeam = 0;  // 1: one line per team member, number and team merged
  player* m_pList = nullptr;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption&) override { ExportEndShared(); }
};

// The bracket pictures: one record per picture.
class RP_API CReportEventDzt : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pImg;
  int m_nCount = 0;
  const IMAGE* m_pImages = nullptr;

  void OnReportInitialize() override { m_pImg = LookUpField("img"); }
  void OnReportFetchRecord() override;
};
